// ALSA simple-mixer elements seen as the recording lines and controls of a
// classic sound-card mixer.
#include "capture/MixerDevice.h"

#include "capture/ThreadSlot.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>

namespace tarnwick::mixer {

// A capture volume written straight to its control element: one write of the
// element's values instead of the simple mixer's read and write of every
// element of the line (through a sound server each is a round trip or two).
// The values the element holds are known here: from the load, from each write
// made here and from each change notice. The simple mixer's own copy is stale
// after such a write: another program's write of the value that copy holds
// then looks like no change to it, so the element is read again after any
// notice while it is stale (see MixerSession::refresh).
struct DirectVolume {
    snd_hctl_elem_t* helem = nullptr;
    std::vector<long> known; // raw, one per value of the element
    bool selemStale = false;
};

namespace {

constexpr uint32_t kSourceIdBase = 0x10000;

uint32_t componentFor(const std::string& name)
{
    if (name.find("Mic") != std::string::npos)
        return kComponentSrcMicrophone;
    if (name.find("Line") != std::string::npos)
        return kComponentSrcLine;
    if (name.find("CD") != std::string::npos)
        return kComponentSrcCompactDisc;
    return kComponentSrcAnalog;
}

bool isCaptureElement(snd_mixer_elem_t* e)
{
    return snd_mixer_selem_has_capture_volume(e) || snd_mixer_selem_has_capture_switch(e);
}

bool isEnumCapture(snd_mixer_elem_t* e)
{
    return snd_mixer_selem_is_enumerated(e) && snd_mixer_selem_is_enum_capture(e);
}

int32_t toUnits(long raw, long min, long max)
{
    if (max <= min)
        return 0;
    const double units = std::round(double(raw - min) * 65535.0 / double(max - min));
    return static_cast<int32_t>(std::clamp(units, 0.0, 65535.0));
}

long fromUnits(int32_t units, long min, long max)
{
    const double u = std::clamp(double(units), 0.0, 65535.0);
    return min + static_cast<long>(std::round(u * double(max - min) / 65535.0));
}

// The capture volume the simple mixer reads for channel i, raw.
std::vector<long> selemCaptureVolumes(snd_mixer_elem_t* e, size_t count)
{
    std::vector<long> raw(count, 0);
    for (size_t i = 0; i < count; ++i)
        snd_mixer_selem_get_capture_volume(e, static_cast<snd_mixer_selem_channel_id_t>(i), &raw[i]);
    return raw;
}

} // namespace

std::vector<MixerInfo> listMixers()
{
    std::vector<MixerInfo> mixers;
    int card = -1;
    while (snd_card_next(&card) >= 0 && card >= 0) {
        char* name = nullptr;
        std::string product = "Card " + std::to_string(card);
        if (snd_card_get_name(card, &name) >= 0 && name) {
            product = name;
            free(name);
        }
        mixers.push_back({"hw:" + std::to_string(card), product});
    }
    // Control devices the configuration names (a sound server's, say), known
    // by their description.
    void** hints = nullptr;
    if (snd_device_name_hint(-1, "ctl", &hints) >= 0 && hints) {
        for (void** h = hints; *h; ++h) {
            char* name = snd_device_name_get_hint(*h, "NAME");
            char* desc = snd_device_name_get_hint(*h, "DESC");
            const std::string n = name ? name : "";
            std::string d = desc ? desc : "";
            free(name);
            free(desc);
            if (n.empty() || n == "default" || n.find("CARD=") != std::string::npos || n.rfind("hw:", 0) == 0)
                continue;
            std::replace(d.begin(), d.end(), '\n', ' ');
            mixers.push_back({n, d.empty() ? n : d});
        }
        snd_device_name_free_hint(hints);
    }
    snd_ctl_t* ctl = nullptr;
    if (snd_ctl_open(&ctl, "default", 0) >= 0) {
        if (snd_ctl_type(ctl) != SND_CTL_TYPE_HW) {
            snd_ctl_card_info_t* info = nullptr;
            snd_ctl_card_info_alloca(&info);
            std::string product = "default";
            if (snd_ctl_card_info(ctl, info) >= 0 && snd_ctl_card_info_get_name(info)[0])
                product = snd_ctl_card_info_get_name(info);
            mixers.push_back({"default", product});
        }
        snd_ctl_close(ctl);
    }
    return mixers;
}

struct Mixer::Control {
    uint32_t lineId;
    snd_mixer_elem_t* elem;
    ControlInfo info;
};

struct Mixer::State {
    struct Line {
        snd_mixer_elem_t* elem = nullptr; // null for a destination without an element of its own
        LineInfo info;
    };
    snd_mixer_t* handle = nullptr;
    snd_hctl_t* hctl = nullptr; // the handle's one control device
    std::string ctl, product;
    std::vector<Line> lines; // [0] is the capture destination
    std::vector<Control> controls;
    std::map<snd_mixer_elem_t*, DirectVolume> direct;
    // An element held here went, or its controls changed: the pointers and
    // the numbering above no longer hold, and nothing is read or written.
    bool dead = false;
    ~State()
    {
        if (handle)
            snd_mixer_close(handle);
    }
    void build();
    void findDirectVolume(snd_mixer_elem_t* e);
    static int onElementEvent(snd_mixer_elem_t* e, unsigned int mask);
    void rereadStale();
    DirectVolume* directFor(snd_mixer_elem_t* e)
    {
        auto it = direct.find(e);
        return it == direct.end() || !it->second.helem ? nullptr : &it->second;
    }
    // Before the simple mixer writes a line, from its own copy of every value.
    void resync(snd_mixer_elem_t* e);
    bool writeDirect(snd_mixer_elem_t* e, DirectVolume& volume, uint32_t channels,
                     const std::vector<int32_t>& values);
};

namespace {
// Handles that sessions keep open, by control device name.
ThreadSlot<std::vector<std::weak_ptr<Mixer::State>>> gSessions;

std::shared_ptr<Mixer::State> openState(const MixerInfo& info)
{
    std::vector<std::weak_ptr<Mixer::State>> none;
    std::vector<std::weak_ptr<Mixer::State>>& sessions = gSessions.get() ? *gSessions.get() : none;
    for (auto it = sessions.begin(); it != sessions.end();) {
        std::shared_ptr<Mixer::State> held = it->lock();
        if (!held || held->dead) {
            it = sessions.erase(it);
            continue;
        }
        if (held->ctl == info.ctlName)
            return held;
        ++it;
    }
    auto state = std::make_shared<Mixer::State>();
    if (snd_mixer_open(&state->handle, 0) < 0) {
        state->handle = nullptr;
        return nullptr;
    }
    if (snd_mixer_attach(state->handle, info.ctlName.c_str()) < 0 ||
        snd_mixer_selem_register(state->handle, nullptr, nullptr) < 0 || snd_mixer_load(state->handle) < 0)
        return nullptr; // the state's destructor closes the handle
    state->ctl = info.ctlName;
    state->product = info.productName;
    if (snd_mixer_get_hctl(state->handle, info.ctlName.c_str(), &state->hctl) < 0)
        state->hctl = nullptr;
    state->build();
    return state;
}
} // namespace

MixerSession::MixerSession(const MixerInfo& info) : mInfo(info)
{
    open();
}

void MixerSession::open()
{
    mState = openState(mInfo);
    if (mState)
        if (auto* sessions = gSessions.get())
            sessions->push_back(mState);
}

bool MixerSession::isOpen() const
{
    return mState && !mState->dead;
}

void MixerSession::refresh()
{
    if (mState) {
        // The control device's notices are counted: a sound server's plugin
        // sends none for the library's own writes, so the stale lines are read
        // again only when another program changed something.
        const int notices = mState->hctl ? snd_hctl_handle_events(mState->hctl)
                                         : snd_mixer_handle_events(mState->handle);
        if (notices < 0)
            mState->dead = true; // the device went (unplugged, its server gone)
        else if (notices > 0 && !mState->dead)
            mState->rereadStale();
    }
    // The device's controls as they are now, once the held ones are gone.
    if (!isOpen())
        open();
}

std::string Mixer::productName() const
{
    return mState ? mState->product : std::string();
}

bool Mixer::isOpen() const
{
    return mState && !mState->dead;
}

bool Mixer::open(int number)
{
    if (isOpen())
        return true;
    const std::vector<MixerInfo> mixers = listMixers();
    if (number < 0 || number >= static_cast<int>(mixers.size()))
        return false;
    return open(mixers[number]);
}

bool Mixer::open(const MixerInfo& info)
{
    if (!isOpen())
        mState = openState(info);
    return mState != nullptr;
}

void Mixer::State::build()
{
    std::vector<snd_mixer_elem_t*> capture, playbackOnly;
    snd_mixer_elem_t* enumCapture = nullptr;
    for (snd_mixer_elem_t* e = snd_mixer_first_elem(handle); e; e = snd_mixer_elem_next(e)) {
        if (!snd_mixer_selem_is_active(e))
            continue;
        if (isEnumCapture(e)) {
            if (!enumCapture)
                enumCapture = e;
        } else if (isCaptureElement(e)) {
            capture.push_back(e);
        } else if (snd_mixer_selem_has_playback_volume(e) || snd_mixer_selem_has_playback_switch(e)) {
            playbackOnly.push_back(e);
        }
    }
    if (capture.empty() && !enumCapture)
        return;

    auto channelsOf = [](snd_mixer_elem_t* e) -> uint32_t {
        if (!e || !isCaptureElement(e))
            return 0;
        return snd_mixer_selem_is_capture_mono(e) ? 1 : 2;
    };
    snd_mixer_elem_t* destElem = nullptr;
    for (snd_mixer_elem_t* e : capture)
        if (std::string(snd_mixer_selem_get_name(e)) == "Capture")
            destElem = e;

    Line dest;
    dest.elem = destElem;
    dest.info = {0, kComponentDstWaveIn, channelsOf(destElem), 0, "Capture"};
    lines.push_back(dest);
    for (snd_mixer_elem_t* e : capture) {
        if (e == destElem)
            continue;
        const std::string name = snd_mixer_selem_get_name(e);
        Line src;
        src.elem = e;
        src.info = {kSourceIdBase + static_cast<uint32_t>(lines.size() - 1), componentFor(name),
                    channelsOf(e), 0, name};
        lines.push_back(src);
    }
    lines[0].info.sources = static_cast<uint32_t>(lines.size() - 1);

    uint32_t nextId = 1;
    auto add = [&](uint32_t lineId, snd_mixer_elem_t* e, uint32_t type, uint32_t flags, uint32_t items,
                   const std::string& name) {
        controls.push_back({lineId, e, {nextId++, type, flags, items, name}});
    };
    auto addPlayback = [&](uint32_t lineId, snd_mixer_elem_t* e) {
        const std::string name = snd_mixer_selem_get_name(e);
        if (snd_mixer_selem_has_playback_volume(e))
            add(lineId, e, kTypeFader, kFlagUniform, 0, name + " Playback Volume");
        if (snd_mixer_selem_has_playback_switch(e))
            add(lineId, e, kTypeOnOff, kFlagUniform, 0, name + " Playback Switch");
    };
    for (const Line& line : lines) {
        snd_mixer_elem_t* e = line.elem;
        if (e && snd_mixer_selem_has_capture_volume(e)) {
            findDirectVolume(e);
            const uint32_t flags =
                (snd_mixer_selem_is_capture_mono(e) || snd_mixer_selem_has_capture_volume_joined(e))
                    ? kFlagUniform
                    : 0;
            add(line.info.lineId, e, kTypeVolume, flags, 0, line.info.name + " Volume");
        }
        if (e && snd_mixer_selem_has_capture_switch(e))
            add(line.info.lineId, e, kTypeMute, kFlagUniform, 0, line.info.name + " Mute");
        if (line.info.lineId == 0) {
            if (enumCapture) {
                const int items = snd_mixer_selem_get_enum_items(enumCapture);
                add(0, enumCapture, kTypeMux, kFlagUniform, static_cast<uint32_t>(std::max(items, 0)),
                    snd_mixer_selem_get_name(enumCapture));
            }
            for (snd_mixer_elem_t* p : playbackOnly)
                addPlayback(0, p);
        } else if (e) {
            addPlayback(line.info.lineId, e);
        }
    }
    for (const Control& c : controls) {
        snd_mixer_elem_set_callback_private(c.elem, this);
        snd_mixer_elem_set_callback(c.elem, onElementEvent);
    }
}

// A notice of an element held here. A value's, after the simple mixer read the
// element again: a line written straight then has the values it now holds,
// whether another program's or the ones written here (a sound server's plugin
// sends no notice of those; a card's costs only that read). A removal, or a
// change of the element's controls (the simple mixer's INFO, as when a card
// takes one away), leaves this state dead.
int Mixer::State::onElementEvent(snd_mixer_elem_t* e, unsigned int mask)
{
    auto* state = static_cast<State*>(snd_mixer_elem_get_callback_private(e));
    if (!state)
        return 0;
    if (mask == SND_CTL_EVENT_MASK_REMOVE || (mask & SND_CTL_EVENT_MASK_INFO)) {
        state->dead = true;
        for (auto& [elem, volume] : state->direct)
            volume.helem = nullptr;
        return 0;
    }
    if (mask & SND_CTL_EVENT_MASK_VALUE) {
        auto it = state->direct.find(e);
        if (it != state->direct.end()) {
            it->second.known = selemCaptureVolumes(e, it->second.known.size());
            it->second.selemStale = false;
        }
    }
    return 0;
}

void Mixer::State::rereadStale()
{
    snd_ctl_elem_value_t* value = nullptr;
    snd_ctl_elem_value_alloca(&value);
    for (auto& [e, volume] : direct) {
        if (!volume.helem || !volume.selemStale || snd_hctl_elem_read(volume.helem, value) < 0)
            continue;
        for (size_t i = 0; i < volume.known.size(); ++i)
            volume.known[i] = snd_ctl_elem_value_get_integer(value, static_cast<unsigned int>(i));
        // Back at the simple mixer's copy: that copy is right again.
        if (volume.known == selemCaptureVolumes(e, volume.known.size()))
            volume.selemStale = false;
    }
}

void Mixer::State::findDirectVolume(snd_mixer_elem_t* e)
{
    // A volume shared by playback and capture is left to the simple mixer.
    if (!snd_mixer_selem_has_capture_volume(e) || snd_mixer_selem_has_common_volume(e))
        return;
    if (!hctl)
        return;
    // The simple mixer's names: "Capture Volume" is the line "Capture", "Mic
    // Capture Volume" the line "Mic".
    const std::string name = snd_mixer_selem_get_name(e);
    const std::string element = name == "Capture" ? "Capture Volume" : name + " Capture Volume";
    snd_ctl_elem_id_t* id = nullptr;
    snd_ctl_elem_id_alloca(&id);
    snd_ctl_elem_id_set_interface(id, SND_CTL_ELEM_IFACE_MIXER);
    snd_ctl_elem_id_set_name(id, element.c_str());
    snd_ctl_elem_id_set_index(id, snd_mixer_selem_get_index(e));
    snd_hctl_elem_t* helem = snd_hctl_find_elem(hctl, id);
    if (!helem)
        return;
    snd_ctl_elem_info_t* info = nullptr;
    snd_ctl_elem_info_alloca(&info);
    long min = 0, max = 0;
    snd_mixer_selem_get_capture_volume_range(e, &min, &max);
    if (snd_hctl_elem_info(helem, info) < 0 ||
        snd_ctl_elem_info_get_type(info) != SND_CTL_ELEM_TYPE_INTEGER ||
        !snd_ctl_elem_info_is_writable(info) || snd_ctl_elem_info_get_count(info) < 1 ||
        snd_ctl_elem_info_get_min(info) != min || snd_ctl_elem_info_get_max(info) != max)
        return;
    DirectVolume& volume = direct[e];
    volume.helem = helem;
    volume.known = selemCaptureVolumes(e, snd_ctl_elem_info_get_count(info));
}

// The simple mixer sets a volume one channel at a time, each a write of the
// whole element, so setting its copy would first give the device the new left
// beside the old right. Its copy is read from the device instead: setting the
// range it already has makes it read the element again, and writes nothing.
void Mixer::State::resync(snd_mixer_elem_t* e)
{
    DirectVolume* volume = directFor(e);
    if (!volume || !volume->selemStale)
        return;
    long min = 0, max = 0;
    snd_mixer_selem_get_capture_volume_range(e, &min, &max);
    snd_mixer_selem_set_capture_volume_range(e, min, max);
    volume->known = selemCaptureVolumes(e, volume->known.size());
    volume->selemStale = false;
}

// Equal channels set every value of the element, two different ones its first
// two; the element is written only when a value changes.
bool Mixer::State::writeDirect(snd_mixer_elem_t* e, DirectVolume& volume, uint32_t channels,
                               const std::vector<int32_t>& values)
{
    long min = 0, max = 0;
    snd_mixer_selem_get_capture_volume_range(e, &min, &max);
    std::vector<long> next = volume.known;
    if (channels >= 2 && values.size() >= 2 && next.size() >= 2 && values[0] != values[1]) {
        next[0] = fromUnits(values[0], min, max);
        next[1] = fromUnits(values[1], min, max);
    } else {
        std::fill(next.begin(), next.end(), fromUnits(values[0], min, max));
    }
    if (next == volume.known)
        return true;
    snd_ctl_elem_id_t* id = nullptr;
    snd_ctl_elem_id_alloca(&id);
    snd_ctl_elem_value_t* value = nullptr;
    snd_ctl_elem_value_alloca(&value);
    snd_hctl_elem_get_id(volume.helem, id);
    snd_ctl_elem_value_set_id(value, id);
    for (size_t i = 0; i < next.size(); ++i)
        snd_ctl_elem_value_set_integer(value, static_cast<unsigned int>(i), next[i]);
    if (snd_hctl_elem_write(volume.helem, value) < 0)
        return false;
    volume.known = std::move(next);
    volume.selemStale = true;
    return true;
}

uint32_t Mixer::destinationCount() const
{
    return (!isOpen() || mState->lines.empty()) ? 0 : 1;
}

bool Mixer::destination(uint32_t index, LineInfo* line) const
{
    if (index >= destinationCount() || !line)
        return false;
    *line = mState->lines[0].info;
    return true;
}

bool Mixer::source(uint32_t destination, uint32_t index, LineInfo* line) const
{
    if (destination >= destinationCount() || !line || index + 1 >= mState->lines.size())
        return false;
    *line = mState->lines[index + 1].info;
    return true;
}

bool Mixer::lineById(uint32_t lineId, LineInfo* line) const
{
    if (!isOpen())
        return false;
    for (const State::Line& l : mState->lines) {
        if (l.info.lineId == lineId) {
            if (line)
                *line = l.info;
            return true;
        }
    }
    return false;
}

bool Mixer::lineControls(uint32_t lineId, std::vector<ControlInfo>* controls) const
{
    if (!lineById(lineId, nullptr) || !controls)
        return false;
    controls->clear();
    for (const Control& c : mState->controls)
        if (c.lineId == lineId)
            controls->push_back(c.info);
    return true;
}

const Mixer::Control* Mixer::findControl(uint32_t controlId) const
{
    if (!isOpen())
        return nullptr;
    for (const Control& c : mState->controls)
        if (c.info.controlId == controlId)
            return &c;
    return nullptr;
}

bool Mixer::readValues(const ControlInfo& control, uint32_t channels, std::vector<int32_t>* values) const
{
    const Control* c = findControl(control.controlId);
    if (!c || !values)
        return false;
    snd_mixer_elem_t* e = c->elem;
    values->clear();
    switch (c->info.type) {
    case kTypeVolume: {
        long min = 0, max = 0;
        snd_mixer_selem_get_capture_volume_range(e, &min, &max);
        if (const DirectVolume* direct = mState->directFor(e)) {
            for (uint32_t i = 0; i < std::min<uint32_t>(channels, 2); ++i)
                values->push_back(
                    toUnits(direct->known[std::min<size_t>(i, direct->known.size() - 1)], min, max));
            return true;
        }
        const snd_mixer_selem_channel_id_t ids[2] = {SND_MIXER_SCHN_FRONT_LEFT, SND_MIXER_SCHN_FRONT_RIGHT};
        for (uint32_t i = 0; i < std::min<uint32_t>(channels, 2); ++i) {
            long raw = 0;
            const snd_mixer_selem_channel_id_t id =
                snd_mixer_selem_is_capture_mono(e) ? SND_MIXER_SCHN_MONO : ids[i];
            if (snd_mixer_selem_get_capture_volume(e, id, &raw) < 0)
                return false;
            values->push_back(toUnits(raw, min, max));
        }
        return true;
    }
    case kTypeMute: {
        int on = 0;
        if (snd_mixer_selem_get_capture_switch(e, SND_MIXER_SCHN_FRONT_LEFT, &on) < 0)
            return false;
        values->push_back(on ? 0 : 1);
        return true;
    }
    case kTypeMux: {
        unsigned int item = 0;
        if (snd_mixer_selem_get_enum_item(e, SND_MIXER_SCHN_FRONT_LEFT, &item) < 0)
            return false;
        for (uint32_t i = 0; i < c->info.items; ++i)
            values->push_back(i == item ? 1 : 0);
        return true;
    }
    case kTypeFader: {
        long raw = 0;
        if (snd_mixer_selem_get_playback_volume(e, SND_MIXER_SCHN_FRONT_LEFT, &raw) < 0)
            return false;
        values->push_back(static_cast<int32_t>(raw));
        return true;
    }
    case kTypeOnOff: {
        int on = 0;
        if (snd_mixer_selem_get_playback_switch(e, SND_MIXER_SCHN_FRONT_LEFT, &on) < 0)
            return false;
        values->push_back(on ? 1 : 0);
        return true;
    }
    default:
        return false;
    }
}

bool Mixer::writeValues(const ControlInfo& control, uint32_t channels, const std::vector<int32_t>& values)
{
    const Control* c = findControl(control.controlId);
    if (!c || values.empty())
        return false;
    snd_mixer_elem_t* e = c->elem;
    if (c->info.type == kTypeVolume)
        if (DirectVolume* direct = mState->directFor(e))
            return mState->writeDirect(e, *direct, channels, values);
    mState->resync(e);
    switch (c->info.type) {
    case kTypeVolume: {
        long min = 0, max = 0;
        snd_mixer_selem_get_capture_volume_range(e, &min, &max);
        // Equal channels in one call (the simple mixer still writes each channel
        // that changes, and each write is a round trip to a sound server).
        if (channels >= 2 && values.size() >= 2 && !snd_mixer_selem_is_capture_mono(e) &&
            values[0] != values[1]) {
            return snd_mixer_selem_set_capture_volume(e, SND_MIXER_SCHN_FRONT_LEFT,
                                                      fromUnits(values[0], min, max)) >= 0 &&
                   snd_mixer_selem_set_capture_volume(e, SND_MIXER_SCHN_FRONT_RIGHT,
                                                      fromUnits(values[1], min, max)) >= 0;
        }
        return snd_mixer_selem_set_capture_volume_all(e, fromUnits(values[0], min, max)) >= 0;
    }
    case kTypeMute:
        return snd_mixer_selem_set_capture_switch_all(e, values[0] ? 0 : 1) >= 0;
    case kTypeMux:
        for (uint32_t i = 0; i < values.size() && i < c->info.items; ++i)
            if (values[i] != 0)
                return snd_mixer_selem_set_enum_item(e, SND_MIXER_SCHN_FRONT_LEFT, i) >= 0;
        return false;
    case kTypeFader: {
        long min = 0, max = 0;
        snd_mixer_selem_get_playback_volume_range(e, &min, &max);
        return snd_mixer_selem_set_playback_volume_all(e, std::clamp<long>(values[0], min, max)) >= 0;
    }
    case kTypeOnOff:
        return snd_mixer_selem_set_playback_switch_all(e, values[0] ? 1 : 0) >= 0;
    default:
        return false;
    }
}

bool findLineControl(Mixer& m, uint32_t lineId, uint32_t type, LineInfo* line, ControlInfo* control,
                     std::vector<ControlInfo>* all)
{
    std::vector<ControlInfo> controls;
    if (!m.isOpen() || !m.lineById(lineId, line) || !m.lineControls(lineId, &controls))
        return false;
    if (controls.size() > 100)
        controls.resize(100);
    bool found = false;
    for (const ControlInfo& c : controls) {
        if (c.type == type) {
            *control = c;
            found = true;
        }
    }
    if (all)
        *all = std::move(controls);
    return found;
}

namespace {
// A line's volume control, the channels its values are read and written with,
// and its values now.
bool volumeValues(Mixer& m, uint32_t lineId, ControlInfo* control, uint32_t* channels,
                  std::vector<int32_t>* values)
{
    LineInfo line;
    if (!findLineControl(m, lineId, kTypeVolume, &line, control))
        return false;
    *channels = (control->flags & kFlagDisabled) ? 0 : (control->flags & kFlagUniform) ? 1 : line.channels;
    return m.readValues(*control, *channels, values);
}
} // namespace

bool readLineVolume(Mixer& m, uint32_t lineId, LineVolume* out)
{
    out->enabled = out->balanceEnabled = false;
    ControlInfo control;
    uint32_t channels = 0;
    std::vector<int32_t> values;
    if (!volumeValues(m, lineId, &control, &channels, &values))
        return false;
    int64_t L = 0, R = 0;
    if (values.size() == 2 && channels == 2) {
        L = values[0], R = values[1];
        out->enabled = out->balanceEnabled = true;
    } else if (values.size() == 1 && channels == 1) {
        L = R = values[0];
        out->enabled = true;
    }
    out->volume = static_cast<int32_t>(std::max(L, R));
    if (L > R)
        out->balance = static_cast<int16_t>(std::trunc(double(R) / double(L) * 50.0));
    else if (L == R)
        out->balance = 50;
    else
        out->balance = static_cast<int16_t>(std::trunc(100.0 - double(L) / double(R) * 50.0));
    return true;
}

bool writeLineVolume(Mixer& m, uint32_t lineId, int32_t volume, int16_t* balance)
{
    ControlInfo control;
    uint32_t channels = 0;
    std::vector<int32_t> values;
    if (!volumeValues(m, lineId, &control, &channels, &values))
        return false;
    if (channels == 2) {
        const double b = *balance;
        double leftFactor = 1, rightFactor = 1;
        if (b < 50)
            rightFactor = 1 - (50 - b) / 50;
        else if (b > 50)
            leftFactor = 1 - (b - 50) / 50;
        const std::vector<int32_t> out = {static_cast<int32_t>(std::trunc(volume * leftFactor)),
                                          static_cast<int32_t>(std::trunc(volume * rightFactor))};
        return m.writeValues(control, 2, out);
    }
    if (channels == 1) {
        *balance = 50;
        return m.writeValues(control, 1, {volume});
    }
    return true;
}

bool findListItem(Mixer& m, uint32_t destinationId, uint32_t lineId, uint32_t componentType,
                  ControlInfo* control, int* matching, std::vector<int32_t>* values)
{
    LineInfo line;
    std::vector<ControlInfo> all;
    findLineControl(m, destinationId, 0, &line, control, &all);
    bool found = false;
    for (const ControlInfo& c : all) {
        if (c.type == kTypeSingleSelect || c.type == kTypeMux || c.type == kTypeMultipleSelect ||
            c.type == kTypeMixer) {
            *control = c;
            found = true;
        }
    }
    if (!found)
        return false;
    std::vector<ListItem> items;
    if (!m.listTexts(*control, &items))
        return false;
    if (items.size() > 100)
        items.resize(100);
    *matching = -1;
    for (size_t i = 0; i < items.size(); ++i)
        if (items[i].param1 == lineId && items[i].param2 == componentType)
            *matching = static_cast<int>(i);
    if (*matching < 0)
        return false;
    return m.readValues(*control, 1, values) && values->size() > static_cast<size_t>(*matching);
}

bool readListSelect(Mixer& m, uint32_t destinationId, uint32_t lineId, uint32_t componentType, bool* selected)
{
    ControlInfo control;
    int matching = -1;
    std::vector<int32_t> values;
    *selected = false;
    if (!findListItem(m, destinationId, lineId, componentType, &control, &matching, &values))
        return false;
    *selected = values[matching] != 0;
    return true;
}

bool readMuteSelect(Mixer& m, uint32_t lineId, bool* selected)
{
    LineInfo line;
    ControlInfo control;
    std::vector<int32_t> values;
    *selected = false;
    if (!findLineControl(m, lineId, kTypeMute, &line, &control) || !m.readValues(control, 1, &values) ||
        values.empty())
        return false;
    *selected = values[0] == 0;
    return true;
}

bool Mixer::listTexts(const ControlInfo& control, std::vector<ListItem>* items) const
{
    const Control* c = findControl(control.controlId);
    if (!c || !items || c->info.type != kTypeMux)
        return false;
    items->clear();
    for (uint32_t i = 0; i < c->info.items; ++i) {
        char name[64] = {};
        if (snd_mixer_selem_get_enum_item_name(c->elem, i, sizeof name, name) < 0)
            return false;
        ListItem item;
        item.name = name;
        for (const State::Line& l : mState->lines) {
            if (l.info.lineId != 0 && l.info.name == item.name) {
                item.param1 = l.info.lineId;
                item.param2 = l.info.componentType;
            }
        }
        items->push_back(item);
    }
    return true;
}

} // namespace tarnwick::mixer
