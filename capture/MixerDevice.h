// The sound card's mixer as recording lines and controls, over ALSA's simple
// mixer. The capture destination is one line of component type wave-in whose
// sources are the card's other capture elements; each line offers volume,
// mute, a source list and its further (playback) controls, in the numbering
// the capture object works with.
#pragma once

#include <alsa/asoundlib.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace tarnwick::mixer {

constexpr uint32_t kComponentDstUndefined = 0;
constexpr uint32_t kComponentDstWaveIn = 7;
constexpr uint32_t kComponentSrcUndefined = 0x1000;
constexpr uint32_t kComponentSrcLine = 0x1002;
constexpr uint32_t kComponentSrcMicrophone = 0x1003;
constexpr uint32_t kComponentSrcCompactDisc = 0x1005;
constexpr uint32_t kComponentSrcAnalog = 0x100A;

constexpr uint32_t kTypeVolume = 0x50030001;
constexpr uint32_t kTypeFader = 0x50030000;
constexpr uint32_t kTypeMute = 0x20010002;
constexpr uint32_t kTypeOnOff = 0x20010001;
constexpr uint32_t kTypeSingleSelect = 0x70010000;
constexpr uint32_t kTypeMux = 0x70010001;
constexpr uint32_t kTypeMultipleSelect = 0x71010000;
constexpr uint32_t kTypeMixer = 0x71010001;
constexpr uint32_t kTypePeakMeter = 0x10020001;
constexpr uint32_t kTypeSignedMeter = 0x10020000;
constexpr uint32_t kTypeUnsignedMeter = 0x10030000;
constexpr uint32_t kClassMask = 0xF0000000;
constexpr uint32_t kClassList = 0x70000000;
constexpr uint32_t kClassSwitch = 0x20000000;
constexpr uint32_t kUnitsMask = 0x00FF0000;
constexpr uint32_t kUnitsBoolean = 0x00010000; // a value of the units field, not a bit
constexpr uint32_t kSubclassButton = 0x01000000;
constexpr uint32_t kFlagDisabled = 0x80000000;
constexpr uint32_t kFlagUniform = 0x00000001;
constexpr uint32_t kNoLine = 0xFFFFFFFF;

struct MixerInfo {
    std::string ctlName;
    std::string productName;
};

// Cards first, then the default control device when it is not a card (a sound
// server's control).
std::vector<MixerInfo> listMixers();

struct LineInfo {
    uint32_t lineId = kNoLine;
    uint32_t componentType = 0;
    uint32_t channels = 0;
    uint32_t sources = 0; // for a destination
    std::string name;
};

struct ControlInfo {
    uint32_t controlId = 0;
    uint32_t type = 0;
    uint32_t flags = 0;
    uint32_t items = 0; // list controls: number of entries
    std::string name;
};

struct ListItem {
    uint32_t param1 = kNoLine; // line identifier of the source the entry selects
    uint32_t param2 = 0;       // its component type
    std::string name;
};

class Mixer {
public:
    Mixer() = default;
    ~Mixer() = default; // the handle closes with its last user, on every path
    Mixer(const Mixer&) = delete;
    Mixer& operator=(const Mixer&) = delete;

    bool open(int number);
    bool open(const MixerInfo& info);
    // False once an element it holds went (see MixerSession::refresh).
    bool isOpen() const;
    std::string productName() const;

    uint32_t destinationCount() const;
    bool destination(uint32_t index, LineInfo* line) const;
    bool source(uint32_t destination, uint32_t index, LineInfo* line) const;
    bool lineById(uint32_t lineId, LineInfo* line) const;
    bool lineControls(uint32_t lineId, std::vector<ControlInfo>* controls) const;
    // Values of a control: channels values (1 for uniform), or one per entry for
    // lists. Volumes are in mixer units 0..65535.
    bool readValues(const ControlInfo& control, uint32_t channels, std::vector<int32_t>* values) const;
    bool writeValues(const ControlInfo& control, uint32_t channels, const std::vector<int32_t>& values);
    bool listTexts(const ControlInfo& control, std::vector<ListItem>* items) const;

    struct State;

private:
    struct Control;
    const Control* findControl(uint32_t controlId) const;
    std::shared_ptr<State> mState;
};

// The operations on one recording line that the capture object and its
// automatic gain share. m is open; at most 100 controls of a line count.

// The line and its last control of a type (0: none wanted); all receives the
// line's controls even when none is of that type.
bool findLineControl(Mixer& m, uint32_t lineId, uint32_t type, LineInfo* line, ControlInfo* control,
                     std::vector<ControlInfo>* all = nullptr);

struct LineVolume {
    int32_t volume = 0;   // the larger channel, mixer units
    int16_t balance = 50; // 0 left only, 50 both, 100 right only
    bool enabled = false, balanceEnabled = false;
};
// Reads a line's volume control; false (and the flags false) without one.
bool readLineVolume(Mixer& m, uint32_t lineId, LineVolume* out);

// Writes a line's volume: on two channels the balance scales the quieter
// side; a mono line takes the volume and its balance becomes 50.
bool writeLineVolume(Mixer& m, uint32_t lineId, int32_t volume, int16_t* balance);

// The destination's source list, the item of the line and the list's values.
bool findListItem(Mixer& m, uint32_t destinationId, uint32_t lineId, uint32_t componentType,
                  ControlInfo* control, int* matching, std::vector<int32_t>* values);
// Whether the line is chosen in the destination's source list; false when the
// list or the line's item is missing (selected is then false).
bool readListSelect(Mixer& m, uint32_t destinationId, uint32_t lineId, uint32_t componentType,
                    bool* selected);
// Whether the line is unmuted; false without a mute control (selected false).
bool readMuteSelect(Mixer& m, uint32_t lineId, bool* selected);

// While a session lives, every Mixer of this thread opened on the same control
// device shares its handle, so a run of operations connects once instead of
// once per operation.
class MixerSession {
public:
    explicit MixerSession(const MixerInfo& info);
    ~MixerSession() = default;
    MixerSession(const MixerSession&) = delete;
    MixerSession& operator=(const MixerSession&) = delete;
    bool isOpen() const;
    const std::string& ctlName() const { return mInfo.ctlName; }
    // Takes in what others changed on the device since the last time. When an
    // element the handle holds went or changed its controls, or the device
    // went, the handle is left to the Mixers that have it (which then answer
    // nothing) and the session connects again, to the device as it is now.
    void refresh();

private:
    void open();
    std::shared_ptr<Mixer::State> mState;
    MixerInfo mInfo;
};

} // namespace tarnwick::mixer
