// lv2_compare: times LV2 plug-ins side by side on one stereo programme.
//
//   lv2_compare [-r rate] [-b block] [-s seconds] [-t tail] [-n rounds] [-B bundle]... PLUGIN...
//
// PLUGIN is a plug-in URI followed by comma-separated settings: `symbol=value` sets a
// control port, `:name=value` sends a patch:Set for the parameter <URI>:name (the way
// parameter-only plug-ins take their settings) and `label=text` names the column.
// Every plug-in gets the same programme: pink-ish noise around -18 dBFS RMS with
// louder bursts and quiet passages, then a silent tail. run() is timed with the
// thread's CPU clock, block by block, the plug-ins taking turns on each block; a
// block counts with its fastest round. Gain reduction is measured from the audio
// itself, per 50 ms window, as the drop of the window's gain below the plug-in's
// largest gain on the programme (so make-up and automatic make-up do not count as
// reduction).
#include <lilv/lilv.h>
#include <lv2/atom/atom.h>
#include <lv2/atom/forge.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/core/lv2.h>
#include <lv2/options/options.h>
#include <lv2/parameters/parameters.h>
#include <lv2/patch/patch.h>
#include <lv2/urid/urid.h>

#include <math.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

#define MAX_PLUGINS 8
#define MAX_SETTINGS 32
#define ATOM_CAPACITY 65536

// ---- URID map -----------------------------------------------------------------

static char** uris;
static uint32_t nUris;

static LV2_URID mapUri(LV2_URID_Map_Handle h, const char* uri)
{
    (void)h;
    for (uint32_t i = 0; i < nUris; ++i)
        if (strcmp(uris[i], uri) == 0)
            return i + 1;
    uris = realloc(uris, (nUris + 1) * sizeof(char*));
    uris[nUris] = strdup(uri);
    return ++nUris;
}

static const char* unmapUri(LV2_URID_Unmap_Handle h, LV2_URID urid)
{
    (void)h;
    return urid >= 1 && urid <= nUris ? uris[urid - 1] : NULL;
}

// ---- programme ----------------------------------------------------------------

static uint64_t rngState = 0x9E3779B97F4A7C15ull;

static double uniform(void)
{
    rngState ^= rngState << 13;
    rngState ^= rngState >> 7;
    rngState ^= rngState << 17;
    return (double)(rngState >> 11) * (1.0 / 9007199254740992.0) * 2.0 - 1.0;
}

// Level in dBFS RMS at time t: an 8-second pattern of the -18 dBFS body, two bursts
// and a quiet passage, with 10 ms ramps between levels.
static double levelDb(double t)
{
    static const double at[] = {0.0, 3.0, 3.6, 5.0, 6.5, 7.0, 8.0};
    static const double db[] = {-18.0, -6.0, -18.0, -42.0, -9.0, -18.0};
    const double u = fmod(t, 8.0);
    int seg = 0;
    while (seg < 5 && u >= at[seg + 1])
        ++seg;
    const double into = u - at[seg];
    const double prev = db[seg == 0 ? 5 : seg - 1];
    return into < 0.01 ? prev + (db[seg] - prev) * (into / 0.01) : db[seg];
}

// Pink-ish noise (three-pole approximation of -3 dB/octave), half shared between the
// channels, scaled to the pattern's level.
static void makeProgramme(float* left, float* right, long frames, double rate)
{
    double s[2][3] = {{0}};
    double shared[3] = {0};
    for (long i = 0; i < frames; ++i)
    {
        double v[2];
        const double wc = uniform();
        shared[0] = 0.99765 * shared[0] + wc * 0.0990460;
        shared[1] = 0.96300 * shared[1] + wc * 0.2965164;
        shared[2] = 0.57000 * shared[2] + wc * 1.0526913;
        const double pc = shared[0] + shared[1] + shared[2] + wc * 0.1848;
        for (int c = 0; c < 2; ++c)
        {
            const double w = uniform();
            s[c][0] = 0.99765 * s[c][0] + w * 0.0990460;
            s[c][1] = 0.96300 * s[c][1] + w * 0.2965164;
            s[c][2] = 0.57000 * s[c][2] + w * 1.0526913;
            v[c] = 0.5 * (s[c][0] + s[c][1] + s[c][2] + w * 0.1848) + 0.5 * pc;
        }
        // Each channel's sum has an RMS of about 1.22 for uniform white input.
        const double g = pow(10.0, levelDb((double)i / rate) / 20.0) / 1.22;
        left[i] = (float)(v[0] * g);
        right[i] = (float)(v[1] * g);
    }
}

// ---- plug-in instances ---------------------------------------------------------

typedef struct
{
    char key[256];
    float value;
} Setting;

typedef struct
{
    char uri[512];
    char label[64];
    Setting settings[MAX_SETTINGS];
    int nSettings;

    const LilvPlugin* plugin;
    LilvInstance* instance;
    uint32_t nPorts;
    float* controls;     // one per port
    void** atomBuffers;  // per port, NULL unless an atom port
    int* atomIsInput;    // per port
    int latencyPort;

    float* out[2];       // whole-run output of the first round, for the gain measure
    double* blockNs;     // each block's fastest timed round
    double bestNs;       // their sum over the programme
    double bestTailNs;   // and over the silent tail
    double worstBlockNs; // largest of them on the tail
    double grMean, grMax;
    int latency;
} Plug;

static LV2_URID_Map uridMap = {NULL, mapUri};
static LV2_URID_Unmap uridUnmap = {NULL, unmapUri};

static int parsePlugin(Plug* p, const char* arg)
{
    memset(p, 0, sizeof *p);
    const char* comma = strchr(arg, ',');
    size_t n = comma ? (size_t)(comma - arg) : strlen(arg);
    if (n >= sizeof p->uri)
        return 0;
    memcpy(p->uri, arg, n);
    while (comma)
    {
        const char* item = comma + 1;
        comma = strchr(item, ',');
        const size_t len = comma ? (size_t)(comma - item) : strlen(item);
        char buf[512];
        if (len >= sizeof buf)
            return 0;
        memcpy(buf, item, len);
        buf[len] = 0;
        char* eq = strchr(buf, '=');
        if (!eq)
            return 0;
        *eq = 0;
        if (strcmp(buf, "label") == 0)
        {
            snprintf(p->label, sizeof p->label, "%s", eq + 1);
            continue;
        }
        if (p->nSettings == MAX_SETTINGS)
            return 0;
        Setting* s = &p->settings[p->nSettings++];
        if (buf[0] == ':')
            snprintf(s->key, sizeof s->key, "%s%s", p->uri, buf);
        else
            snprintf(s->key, sizeof s->key, "%s", buf);
        s->value = strtof(eq + 1, NULL);
    }
    return 1;
}

static int32_t gMaxBlock, gMinBlock, gNominalBlock;
static float gRateOption;

static int instantiate(Plug* p, LilvWorld* world, double rate)
{
    LilvNode* uri = lilv_new_uri(world, p->uri);
    const LilvPlugins* all = lilv_world_get_all_plugins(world);
    p->plugin = lilv_plugins_get_by_uri(all, uri);
    lilv_node_free(uri);
    if (!p->plugin)
    {
        fprintf(stderr, "lv2_compare: no plug-in <%s>\n", p->uri);
        return 0;
    }
    if (!p->label[0])
    {
        LilvNode* name = lilv_plugin_get_name(p->plugin);
        snprintf(p->label, sizeof p->label, "%s", name ? lilv_node_as_string(name) : p->uri);
        lilv_node_free(name);
    }

    const LV2_URID atomInt = mapUri(NULL, LV2_ATOM__Int);
    const LV2_URID atomFloat = mapUri(NULL, LV2_ATOM__Float);
    static LV2_Options_Option options[5];
    options[0] = (LV2_Options_Option){LV2_OPTIONS_INSTANCE, 0, mapUri(NULL, LV2_BUF_SIZE__maxBlockLength),
                                      sizeof(int32_t), atomInt, &gMaxBlock};
    options[1] = (LV2_Options_Option){LV2_OPTIONS_INSTANCE, 0, mapUri(NULL, LV2_BUF_SIZE__minBlockLength),
                                      sizeof(int32_t), atomInt, &gMinBlock};
    options[2] = (LV2_Options_Option){LV2_OPTIONS_INSTANCE, 0,
                                      mapUri(NULL, "http://lv2plug.in/ns/ext/buf-size#nominalBlockLength"),
                                      sizeof(int32_t), atomInt, &gNominalBlock};
    options[3] = (LV2_Options_Option){LV2_OPTIONS_INSTANCE, 0, mapUri(NULL, LV2_PARAMETERS__sampleRate),
                                      sizeof(float), atomFloat, &gRateOption};
    options[4] = (LV2_Options_Option){LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, NULL};

    static LV2_Feature fMap = {LV2_URID__map, &uridMap};
    static LV2_Feature fUnmap = {LV2_URID__unmap, &uridUnmap};
    static LV2_Feature fOptions = {LV2_OPTIONS__options, options};
    static LV2_Feature fBounded = {LV2_BUF_SIZE__boundedBlockLength, NULL};
    static const LV2_Feature* features[] = {&fMap, &fUnmap, &fOptions, &fBounded, NULL};

    // Refuse cleanly rather than crash on a requirement this host does not meet.
    LilvNodes* required = lilv_plugin_get_required_features(p->plugin);
    LILV_FOREACH(nodes, it, required)
    {
        const char* f = lilv_node_as_uri(lilv_nodes_get(required, it));
        int ok = 0;
        for (int i = 0; features[i]; ++i)
            ok |= strcmp(features[i]->URI, f) == 0;
        if (!ok)
        {
            fprintf(stderr, "lv2_compare: <%s> requires <%s>\n", p->uri, f);
            lilv_nodes_free(required);
            return 0;
        }
    }
    lilv_nodes_free(required);

    p->instance = lilv_plugin_instantiate(p->plugin, rate, features);
    if (!p->instance)
    {
        fprintf(stderr, "lv2_compare: <%s> failed to instantiate\n", p->uri);
        return 0;
    }

    p->nPorts = lilv_plugin_get_num_ports(p->plugin);
    p->controls = calloc(p->nPorts, sizeof(float));
    p->atomBuffers = calloc(p->nPorts, sizeof(void*));
    p->atomIsInput = calloc(p->nPorts, sizeof(int));
    p->latencyPort = -1;
    float* defaults = calloc(p->nPorts, sizeof(float));
    lilv_plugin_get_port_ranges_float(p->plugin, NULL, NULL, defaults);

    LilvNode* lv2Input = lilv_new_uri(world, LV2_CORE__InputPort);
    LilvNode* lv2Audio = lilv_new_uri(world, LV2_CORE__AudioPort);
    LilvNode* lv2Control = lilv_new_uri(world, LV2_CORE__ControlPort);
    LilvNode* lv2Cv = lilv_new_uri(world, LV2_CORE__CVPort);
    LilvNode* atomPort = lilv_new_uri(world, LV2_ATOM__AtomPort);
    LilvNode* reportsLatency = lilv_new_uri(world, LV2_CORE__reportsLatency);
    for (uint32_t i = 0; i < p->nPorts; ++i)
    {
        const LilvPort* port = lilv_plugin_get_port_by_index(p->plugin, i);
        const int input = lilv_port_is_a(p->plugin, port, lv2Input);
        if (lilv_port_is_a(p->plugin, port, lv2Control))
        {
            p->controls[i] = isnan(defaults[i]) ? 0.0f : defaults[i];
            const char* sym = lilv_node_as_string(lilv_port_get_symbol(p->plugin, port));
            for (int s = 0; s < p->nSettings; ++s)
                if (input && strcmp(p->settings[s].key, sym) == 0)
                    p->controls[i] = p->settings[s].value;
            if (!input && lilv_port_has_property(p->plugin, port, reportsLatency))
                p->latencyPort = (int)i;
            lilv_instance_connect_port(p->instance, i, &p->controls[i]);
        }
        else if (lilv_port_is_a(p->plugin, port, atomPort))
        {
            p->atomBuffers[i] = aligned_alloc(64, ATOM_CAPACITY);
            memset(p->atomBuffers[i], 0, ATOM_CAPACITY);
            p->atomIsInput[i] = input;
            lilv_instance_connect_port(p->instance, i, p->atomBuffers[i]);
        }
        else if (!lilv_port_is_a(p->plugin, port, lv2Audio) && !lilv_port_is_a(p->plugin, port, lv2Cv))
        {
            fprintf(stderr, "lv2_compare: <%s> port %u has a type this host does not know\n", p->uri, i);
            return 0;
        }
    }
    lilv_node_free(lv2Input);
    lilv_node_free(lv2Audio);
    lilv_node_free(lv2Control);
    lilv_node_free(lv2Cv);
    lilv_node_free(atomPort);
    lilv_node_free(reportsLatency);
    free(defaults);
    return 1;
}

// Empty input sequences and fresh output capacity before every run(); on the first
// run the input sequences carry the patch:Set messages.
static void prepareAtoms(Plug* p, int withSettings)
{
    for (uint32_t i = 0; i < p->nPorts; ++i)
    {
        if (!p->atomBuffers[i])
            continue;
        if (!p->atomIsInput[i])
        {
            LV2_Atom* a = (LV2_Atom*)p->atomBuffers[i];
            a->type = mapUri(NULL, LV2_ATOM__Chunk);
            a->size = ATOM_CAPACITY - sizeof(LV2_Atom);
            continue;
        }
        LV2_Atom_Forge forge;
        lv2_atom_forge_init(&forge, &uridMap);
        lv2_atom_forge_set_buffer(&forge, (uint8_t*)p->atomBuffers[i], ATOM_CAPACITY);
        LV2_Atom_Forge_Frame seq;
        lv2_atom_forge_sequence_head(&forge, &seq, 0);
        for (int s = 0; withSettings && s < p->nSettings; ++s)
        {
            if (!strstr(p->settings[s].key, "://"))
                continue;
            LV2_Atom_Forge_Frame obj;
            lv2_atom_forge_frame_time(&forge, 0);
            lv2_atom_forge_object(&forge, &obj, 0, mapUri(NULL, LV2_PATCH__Set));
            lv2_atom_forge_key(&forge, mapUri(NULL, LV2_PATCH__property));
            lv2_atom_forge_urid(&forge, mapUri(NULL, p->settings[s].key));
            lv2_atom_forge_key(&forge, mapUri(NULL, LV2_PATCH__value));
            lv2_atom_forge_float(&forge, p->settings[s].value);
            lv2_atom_forge_pop(&forge, &obj);
        }
        lv2_atom_forge_pop(&forge, &seq);
    }
}

static void connectAudio(Plug* p, LilvWorld* world, float** in, float** out, float* zeros, float* scratch)
{
    LilvNode* lv2Input = lilv_new_uri(world, LV2_CORE__InputPort);
    LilvNode* lv2Audio = lilv_new_uri(world, LV2_CORE__AudioPort);
    LilvNode* lv2Cv = lilv_new_uri(world, LV2_CORE__CVPort);
    int nIn = 0, nOut = 0;
    for (uint32_t i = 0; i < p->nPorts; ++i)
    {
        const LilvPort* port = lilv_plugin_get_port_by_index(p->plugin, i);
        const int input = lilv_port_is_a(p->plugin, port, lv2Input);
        if (lilv_port_is_a(p->plugin, port, lv2Audio))
        {
            // Main stereo pair first; side-chain inputs hear silence.
            if (input)
                lilv_instance_connect_port(p->instance, i, nIn < 2 ? in[nIn] : zeros), ++nIn;
            else
                lilv_instance_connect_port(p->instance, i, nOut < 2 ? out[nOut] : scratch), ++nOut;
        }
        else if (lilv_port_is_a(p->plugin, port, lv2Cv))
        {
            lilv_instance_connect_port(p->instance, i, input ? zeros : scratch);
        }
    }
    lilv_node_free(lv2Input);
    lilv_node_free(lv2Audio);
    lilv_node_free(lv2Cv);
}

static double nowNs(void)
{
    struct timespec ts;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return (double)ts.tv_sec * 1e9 + (double)ts.tv_nsec;
}

// Gain reduction from the audio: per 50 ms window the output-over-input gain in dB
// (aligned by the reported latency); reduction is the drop below the largest gain
// seen on windows above -60 dBFS. Mean and maximum over windows at -30 dBFS or louder.
static void measureReduction(Plug* p, const float* const* in, long frames, double rate)
{
    const long w = (long)(0.05 * rate);
    const long lat = p->latency;
    const long nw = (frames - lat) / w;
    double* gain = malloc(sizeof(double) * (size_t)nw);
    double* level = malloc(sizeof(double) * (size_t)nw);
    double top = -1e9;
    for (long k = 0; k < nw; ++k)
    {
        double ei = 0.0, eo = 0.0;
        for (int c = 0; c < 2; ++c)
            for (long i = k * w; i < (k + 1) * w; ++i)
            {
                ei += (double)in[c][i] * in[c][i];
                eo += (double)p->out[c][i + lat] * p->out[c][i + lat];
            }
        level[k] = 10.0 * log10(ei / (2.0 * (double)w) + 1e-30);
        gain[k] = 10.0 * log10((eo + 1e-30) / (ei + 1e-30));
        if (level[k] > -60.0 && k > 20 && gain[k] > top)
            top = gain[k];
    }
    double sum = 0.0, mx = 0.0;
    long count = 0;
    for (long k = 20; k < nw; ++k)
        if (level[k] >= -30.0)
        {
            const double gr = top - gain[k];
            sum += gr;
            mx = gr > mx ? gr : mx;
            ++count;
        }
    p->grMean = count ? sum / (double)count : 0.0;
    p->grMax = mx;
    free(gain);
    free(level);
}

static void usage(void)
{
    fprintf(stderr, "usage: lv2_compare [-r rate] [-b block] [-s seconds] [-t tail-seconds] [-n rounds]\n"
                    "                   [-B bundle-dir]... URI[,symbol=v|,:param=v|,label=text]...\n");
    exit(2);
}

int main(int argc, char** argv)
{
    double rate = 48000.0, seconds = 30.0, tail = 5.0;
    int block = 512, rounds = 3;
    const char* bundles[8];
    int nBundles = 0;
    Plug plugs[MAX_PLUGINS];
    int nPlugs = 0;

    for (int i = 1; i < argc; ++i)
    {
        const char* a = argv[i];
        if (a[0] == '-' && a[1] && !a[2] && i + 1 < argc)
        {
            const char* v = argv[++i];
            switch (a[1])
            {
            case 'r': rate = atof(v); break;
            case 'b': block = atoi(v); break;
            case 's': seconds = atof(v); break;
            case 't': tail = atof(v); break;
            case 'n': rounds = atoi(v); break;
            case 'B':
                if (nBundles < 8)
                    bundles[nBundles++] = v;
                break;
            default: usage();
            }
        }
        else if (nPlugs < MAX_PLUGINS && parsePlugin(&plugs[nPlugs], a))
            ++nPlugs;
        else
            usage();
    }
    if (nPlugs == 0 || block < 1 || rate < 8000.0 || seconds <= 0.0 || rounds < 1 || tail < 0.0)
        usage();

    gMaxBlock = block;
    gMinBlock = 1;
    gNominalBlock = block;
    gRateOption = (float)rate;

    LilvWorld* world = lilv_world_new();
    lilv_world_load_all(world);
    for (int b = 0; b < nBundles; ++b)
    {
        char* path = realpath(bundles[b], NULL);
        if (!path)
        {
            fprintf(stderr, "lv2_compare: no bundle %s\n", bundles[b]);
            return 1;
        }
        size_t len = strlen(path);
        char* dir = malloc(len + 2);
        snprintf(dir, len + 2, "%s/", path);
        LilvNode* node = lilv_new_file_uri(world, NULL, dir);
        lilv_world_load_bundle(world, node);
        lilv_node_free(node);
        free(dir);
        free(path);
    }

    const long progFrames = (long)(seconds * rate);
    const long tailFrames = (long)(tail * rate);
    const long frames = progFrames + tailFrames;
    float* in[2];
    for (int c = 0; c < 2; ++c)
        in[c] = calloc((size_t)frames + (size_t)block, sizeof(float));
    makeProgramme(in[0], in[1], progFrames, rate);

    float* zeros = calloc((size_t)block, sizeof(float));
    float* scratch = calloc((size_t)block, sizeof(float));
    float* blockIn[2] = {aligned_alloc(64, sizeof(float) * ((size_t)block + 16)),
                         aligned_alloc(64, sizeof(float) * ((size_t)block + 16))};
    float* blockOut[2] = {aligned_alloc(64, sizeof(float) * ((size_t)block + 16)),
                          aligned_alloc(64, sizeof(float) * ((size_t)block + 16))};

    for (int k = 0; k < nPlugs; ++k)
    {
        if (!instantiate(&plugs[k], world, rate))
            return 1;
        connectAudio(&plugs[k], world, blockIn, blockOut, zeros, scratch);
        for (int c = 0; c < 2; ++c)
            plugs[k].out[c] = calloc((size_t)frames + (size_t)block, sizeof(float));
        lilv_instance_activate(plugs[k].instance);
    }

    // Plug-ins take turns block by block, as in a host's chain, so that the machine's
    // load and clock drift reach all of them alike. A block's cost is its fastest round:
    // the programme is the same every round, so what varies between rounds is the
    // machine, and the minimum sheds its interruptions block by block instead of
    // needing a whole round without one.
    const long nBlocks = (frames + block - 1) / block;
    for (int k = 0; k < nPlugs; ++k)
    {
        plugs[k].blockNs = malloc(sizeof(double) * (size_t)nBlocks);
        for (long b = 0; b < nBlocks; ++b)
            plugs[k].blockNs[b] = INFINITY;
    }
    for (int round = 0; round < rounds; ++round)
    {
        for (long b = 0; b < nBlocks; ++b)
        {
            const long pos = b * block;
            const uint32_t n = (uint32_t)(frames - pos < block ? frames - pos : block);
            for (int k = 0; k < nPlugs; ++k)
            {
                Plug* p = &plugs[k];
                for (int c = 0; c < 2; ++c)
                    memcpy(blockIn[c], in[c] + pos, n * sizeof(float));
                prepareAtoms(p, round == 0 && pos == 0);
                const double t0 = nowNs();
                lilv_instance_run(p->instance, n);
                const double dt = nowNs() - t0;
                // The first round warms caches and settles parameter ramps; it still
                // counts when it is the only one.
                if ((round > 0 || rounds == 1) && dt < p->blockNs[b])
                    p->blockNs[b] = dt;
                if (round == 0)
                    for (int c = 0; c < 2; ++c)
                        memcpy(p->out[c] + pos, blockOut[c], n * sizeof(float));
            }
        }
        for (int k = 0; k < nPlugs; ++k)
            if (round == 0 && plugs[k].latencyPort >= 0)
                plugs[k].latency = (int)plugs[k].controls[plugs[k].latencyPort];
    }
    for (int k = 0; k < nPlugs; ++k)
    {
        Plug* p = &plugs[k];
        p->bestNs = p->bestTailNs = p->worstBlockNs = 0.0;
        for (long b = 0; b < nBlocks; ++b)
        {
            if (b * block < progFrames)
                p->bestNs += p->blockNs[b];
            else
            {
                p->bestTailNs += p->blockNs[b];
                p->worstBlockNs = p->blockNs[b] > p->worstBlockNs ? p->blockNs[b] : p->worstBlockNs;
            }
        }
    }

    printf("%.0f Hz, %d-frame blocks, %.1f s programme + %.1f s silent tail, stereo; each block's best of %d "
           "timed round%s (thread CPU time)\n\n",
           rate, block, seconds, tail, rounds > 1 ? rounds - 1 : 1, rounds > 2 ? "s" : "");
    printf("%-34s %12s %12s %10s %10s %14s %14s\n", "plug-in", "ns/frame", "x real time", "GR mean", "GR max",
           "tail ns/frame", "tail worst blk");
    for (int k = 0; k < nPlugs; ++k)
    {
        Plug* p = &plugs[k];
        measureReduction(p, (const float* const*)in, progFrames, rate);
        const double nsPerFrame = p->bestNs / (double)progFrames;
        const double rtf = 1e9 / (nsPerFrame * rate);
        printf("%-34s %12.1f %12.1f %8.1f dB %7.1f dB", p->label, nsPerFrame, rtf, p->grMean, p->grMax);
        if (tailFrames > 0)
            printf(" %14.1f %11.1f us", p->bestTailNs / (double)tailFrames, p->worstBlockNs / 1000.0);
        printf("\n");
    }
    if (nPlugs > 1)
    {
        printf("\n");
        for (int k = 1; k < nPlugs; ++k)
            printf("%s / %s: %.2f\n", plugs[0].label, plugs[k].label, plugs[0].bestNs / plugs[k].bestNs);
    }

    for (int k = 0; k < nPlugs; ++k)
    {
        lilv_instance_deactivate(plugs[k].instance);
        lilv_instance_free(plugs[k].instance);
        free(plugs[k].blockNs);
    }
    lilv_world_free(world);
    return 0;
}
