/* A sound card's control device for the capture tests, loaded by ALSA as a
 * control plugin: one capture line ("Capture Volume", two channels 0..65536,
 * and "Capture Switch") whose controls can be taken away while clients hold
 * them, as a card's driver does when it is reconfigured or unplugged. Like a
 * card it tells every subscribed client of each change, the writer's own too,
 * and it keeps every volume it was given, so a test sees what a device went
 * through and not only where it ended.
 *
 * The test drives it through the functions below the plugin, found with
 * dlopen on the same file. Every handle of the process shares one device. */
#include <alsa/asoundlib.h>
#include <alsa/control_external.h>

#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

enum { VOLUME, SWITCH, CONTROLS };
static const char* const kNames[CONTROLS] = {"Capture Volume", "Capture Switch"};
static const int kValues[CONTROLS] = {2, 1};

static int gPresent[CONTROLS] = {1, 1};
static long gValue[CONTROLS][2] = {{32768, 32768}, {1, 0}};
enum { LOG_SIZE = 64 };
static long gLog[LOG_SIZE][2];
static int gLogged;

typedef struct Card {
    snd_ctl_ext_t ext;
    int pipe[2];
    int subscribed;
    unsigned int pending[CONTROLS]; /* event masks not yet read */
    struct Card* next;
} Card;

static Card* gCards;

static void notify(int control, unsigned int mask)
{
    for (Card* c = gCards; c; c = c->next) {
        if (!c->subscribed)
            continue;
        c->pending[control] = mask == SND_CTL_EVENT_MASK_REMOVE ? mask : (c->pending[control] | mask);
        const char byte = 1;
        if (write(c->pipe[1], &byte, 1) < 0) {
            /* the pipe is full: an event is waiting anyway */
        }
    }
}

static int elemCount(snd_ctl_ext_t* ext)
{
    (void)ext;
    int n = 0;
    for (int i = 0; i < CONTROLS; ++i)
        n += gPresent[i];
    return n;
}

static int elemList(snd_ctl_ext_t* ext, unsigned int offset, snd_ctl_elem_id_t* id)
{
    (void)ext;
    for (int i = 0; i < CONTROLS; ++i) {
        if (!gPresent[i])
            continue;
        if (offset-- == 0) {
            snd_ctl_elem_id_set_interface(id, SND_CTL_ELEM_IFACE_MIXER);
            snd_ctl_elem_id_set_name(id, kNames[i]);
            return 0;
        }
    }
    return -EINVAL;
}

static snd_ctl_ext_key_t findElem(snd_ctl_ext_t* ext, const snd_ctl_elem_id_t* id)
{
    (void)ext;
    for (int i = 0; i < CONTROLS; ++i)
        if (gPresent[i] && strcmp(snd_ctl_elem_id_get_name(id), kNames[i]) == 0)
            return (snd_ctl_ext_key_t)i;
    return SND_CTL_EXT_KEY_NOT_FOUND;
}

static int getAttribute(snd_ctl_ext_t* ext, snd_ctl_ext_key_t key, int* type, unsigned int* acc,
                        unsigned int* count)
{
    (void)ext;
    if (key >= CONTROLS || !gPresent[key])
        return -ENOENT;
    *type = key == VOLUME ? SND_CTL_ELEM_TYPE_INTEGER : SND_CTL_ELEM_TYPE_BOOLEAN;
    *acc = SND_CTL_EXT_ACCESS_READWRITE;
    *count = (unsigned int)kValues[key];
    return 0;
}

static int getIntegerInfo(snd_ctl_ext_t* ext, snd_ctl_ext_key_t key, long* imin, long* imax, long* istep)
{
    (void)ext;
    (void)key;
    *imin = 0;
    *imax = 65536;
    *istep = 1;
    return 0;
}

static int readInteger(snd_ctl_ext_t* ext, snd_ctl_ext_key_t key, long* value)
{
    (void)ext;
    if (key >= CONTROLS || !gPresent[key])
        return -ENOENT;
    for (int i = 0; i < kValues[key]; ++i)
        value[i] = gValue[key][i];
    return 0;
}

static int writeInteger(snd_ctl_ext_t* ext, snd_ctl_ext_key_t key, long* value)
{
    (void)ext;
    if (key >= CONTROLS || !gPresent[key])
        return -ENOENT;
    if (key == VOLUME && gLogged < LOG_SIZE) {
        gLog[gLogged][0] = value[0];
        gLog[gLogged][1] = value[1];
        ++gLogged;
    }
    int changed = 0;
    for (int i = 0; i < kValues[key]; ++i) {
        changed |= gValue[key][i] != value[i];
        gValue[key][i] = value[i];
    }
    if (changed)
        notify((int)key, SND_CTL_EVENT_MASK_VALUE);
    return changed;
}

static void subscribeEvents(snd_ctl_ext_t* ext, int subscribe)
{
    ((Card*)ext->private_data)->subscribed = subscribe != 0;
}

static int readEvent(snd_ctl_ext_t* ext, snd_ctl_elem_id_t* id, unsigned int* mask)
{
    Card* c = ext->private_data;
    for (int i = 0; i < CONTROLS; ++i) {
        if (!c->pending[i])
            continue;
        snd_ctl_elem_id_set_interface(id, SND_CTL_ELEM_IFACE_MIXER);
        snd_ctl_elem_id_set_name(id, kNames[i]);
        *mask = c->pending[i];
        c->pending[i] = 0;
        return 1;
    }
    char drain[64];
    while (read(c->pipe[0], drain, sizeof drain) > 0) {
    }
    return -EAGAIN;
}

static void closeCard(snd_ctl_ext_t* ext)
{
    Card* c = ext->private_data;
    for (Card** p = &gCards; *p; p = &(*p)->next) {
        if (*p == c) {
            *p = c->next;
            break;
        }
    }
    close(c->pipe[0]);
    close(c->pipe[1]);
    free(c);
}

static const snd_ctl_ext_callback_t kCallbacks = {
    .close = closeCard,
    .elem_count = elemCount,
    .elem_list = elemList,
    .find_elem = findElem,
    .get_attribute = getAttribute,
    .get_integer_info = getIntegerInfo,
    .read_integer = readInteger,
    .write_integer = writeInteger,
    .subscribe_events = subscribeEvents,
    .read_event = readEvent,
};

SND_CTL_PLUGIN_DEFINE_FUNC(kzcard)
{
    (void)root;
    (void)conf;
    Card* c = calloc(1, sizeof *c);
    if (!c)
        return -ENOMEM;
    if (pipe(c->pipe) < 0) {
        free(c);
        return -errno;
    }
    fcntl(c->pipe[0], F_SETFL, O_NONBLOCK);
    fcntl(c->pipe[1], F_SETFL, O_NONBLOCK);
    c->ext.version = SND_CTL_EXT_VERSION;
    c->ext.card_idx = 0;
    strcpy(c->ext.id, "kzcard");
    strcpy(c->ext.driver, "kzcard");
    strcpy(c->ext.name, "Test card");
    strcpy(c->ext.longname, "Test card");
    strcpy(c->ext.mixername, "Test card");
    c->ext.poll_fd = c->pipe[0];
    c->ext.callback = &kCallbacks;
    c->ext.private_data = c;
    const int err = snd_ctl_ext_create(&c->ext, name, mode);
    if (err < 0) {
        close(c->pipe[0]);
        close(c->pipe[1]);
        free(c);
        return err;
    }
    c->next = gCards;
    gCards = c;
    *handlep = c->ext.handle;
    return 0;
}
SND_CTL_PLUGIN_SYMBOL(kzcard)

/* Every control back, the volume at left and right, the switch on, the record
 * of volumes emptied. Clients opened before keep what they loaded. */
void kzcard_reset(long left, long right)
{
    gPresent[VOLUME] = gPresent[SWITCH] = 1;
    gValue[VOLUME][0] = left;
    gValue[VOLUME][1] = right;
    gValue[SWITCH][0] = 1;
    gLogged = 0;
}

/* Takes a control away and tells every client; false for a name not there. */
int kzcard_remove(const char* name)
{
    for (int i = 0; i < CONTROLS; ++i) {
        if (gPresent[i] && strcmp(name, kNames[i]) == 0) {
            gPresent[i] = 0;
            notify(i, SND_CTL_EVENT_MASK_REMOVE);
            return 1;
        }
    }
    return 0;
}

/* The volumes written since the reset, left and right, in order; their count. */
int kzcard_volumes(long (*out)[2], int max)
{
    int n = gLogged < max ? gLogged : max;
    for (int i = 0; i < n; ++i) {
        out[i][0] = gLog[i][0];
        out[i][1] = gLog[i][1];
    }
    return n;
}
