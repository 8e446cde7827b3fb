// The bundle as a host sees it before any audio runs: module entry, factory and class
// registrations, then the parameters and layouts through JUCE's VST3 hosting.
#include "HostFixture.h"

#include <pluginterfaces/base/ipluginbase.h>

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstring>

namespace
{
// Loads the bundle's shared library by hand, as a Linux VST3 host does, calling ModuleEntry before
// asking for the factory. The destructor undoes these steps in reverse order. Either pointer stays
// null when its step fails, and the tests check for that.
struct Module
{
    void* handle = nullptr;
    Steinberg::IPluginFactory* factory = nullptr;

    Module()
    {
        auto so = hosttest::vst3Bundle().getChildFile("Contents/x86_64-linux/MIREO ex.so");
        // RTLD_NOW resolves every symbol at load time, so an unresolved symbol makes dlopen fail
        // here instead of failing later inside a call.
        handle = dlopen(so.getFullPathName().toRawUTF8(), RTLD_NOW | RTLD_LOCAL);
        if (handle == nullptr)
            return;
        using Entry = bool (*)(void*);
        using GetFactory = Steinberg::IPluginFactory* (*) ();
        // ModuleEntry must come before GetPluginFactory under the Linux VST3 convention. Its
        // return value is not checked, and the factory lookup goes ahead even when the symbol is
        // absent.
        if (auto entry = reinterpret_cast<Entry>(dlsym(handle, "ModuleEntry")))
            entry(handle);
        if (auto get = reinterpret_cast<GetFactory>(dlsym(handle, "GetPluginFactory")))
            factory = get();
    }

    // The factory reference is released before ModuleExit and dlclose, because the factory's code
    // lives in the library being unloaded.
    ~Module()
    {
        if (factory != nullptr)
            factory->release();
        if (handle != nullptr)
        {
            using Exit = bool (*)();
            if (auto exit = reinterpret_cast<Exit>(dlsym(handle, "ModuleExit")))
                exit();
            dlclose(handle);
        }
    }
};

// Builds a 16-byte class ID from w1 and then w2, each written most significant byte first,
// followed by eight fixed bytes. For example, w1 = 0xabcdef01 fills bytes 0 to 3 with ab, cd, ef,
// 01.
std::array<unsigned char, 16> cid(uint32_t w1, uint32_t w2)
{
    std::array<unsigned char, 16> id{};
    for (int i = 0; i < 4; ++i)
    {
        id[(size_t) i] = (unsigned char) (w1 >> (24 - 8 * i));
        id[(size_t) (4 + i)] = (unsigned char) (w2 >> (24 - 8 * i));
    }
    std::memcpy(id.data() + 8, "VRNWMi5r", 8);
    return id;
}
} // namespace

TEST(Vst3Factory, FactoryInfoAndBothClassRegistrations)
{
    Module m;
    ASSERT_NE(m.handle, nullptr) << dlerror();
    ASSERT_NE(m.factory, nullptr);

    Steinberg::PFactoryInfo info;
    ASSERT_EQ(m.factory->getFactoryInfo(&info), Steinberg::kResultOk);
    EXPECT_STREQ(info.vendor, "Varnow");
    EXPECT_STREQ(info.email, "");
    EXPECT_STREQ(info.url, "https://varnow.audio");
    // kUnicode is the factory flag with which a VST3 module marks its strings as Unicode.
    EXPECT_TRUE(info.flags & Steinberg::PFactoryInfo::kUnicode);

    // Exactly two classes are expected: the audio processor at index 0 and the edit controller at
    // index 1, as the categories below require.
    ASSERT_EQ(m.factory->countClasses(), 2);

    Steinberg::IPluginFactory2* f2 = nullptr;
    // IPluginFactory2 adds per-class vendor, version, SDK version and subcategories.
    // queryInterface adds a reference to the object, which is released after the loop.
    ASSERT_EQ(m.factory->queryInterface(Steinberg::IPluginFactory2::iid, (void**) &f2), Steinberg::kResultOk);
    ASSERT_NE(f2, nullptr);

    const char* categories[] = {"Audio Module Class", "Component Controller Class"};
    // The two expected IDs differ only in their second word.
    const std::array<unsigned char, 16> ids[] = {cid(0xabcdef01, 0x9182faeb), cid(0xabcdef01, 0x1234abcd)};
    for (int i = 0; i < 2; ++i)
    {
        Steinberg::PClassInfo2 c;
        ASSERT_EQ(f2->getClassInfo2(i, &c), Steinberg::kResultOk);
        EXPECT_STREQ(c.category, categories[i]);
        EXPECT_STREQ(c.name, "MIREO ex");
        EXPECT_STREQ(c.vendor, "Varnow");
        EXPECT_STREQ(c.version, "0.2.1");
        EXPECT_STREQ(c.sdkVersion, "VST 3.7.12");
        EXPECT_STREQ(c.subCategories, "Fx|Dynamics");
        // No class flags are set, so kDistributable is clear.
        EXPECT_EQ(c.classFlags, 0u);
        EXPECT_EQ(c.cardinality, Steinberg::PClassInfo::kManyInstances);
        // Checking the raw value pins kManyInstances by number as well as by its symbolic name.
        EXPECT_EQ(c.cardinality, 0x7fffffff);
        EXPECT_EQ(0, std::memcmp(c.cid, ids[i].data(), 16)) << "class " << i;
    }
    f2->release();
}

TEST(Vst3Instance, ParametersAsTheHostSeesThem)
{
    auto inst = hosttest::loadVst3();
    ASSERT_NE(inst, nullptr);
    EXPECT_EQ(inst->getName(), "MIREO ex");

    struct Expected
    {
        const char* name;
        float def;
        const char* text;
    };
    // Normalized defaults and the text each parameter shows at its default, in the order the host
    // lists the parameters.
    const Expected expected[] = {{"Peak Reduct", 0.277466f, "25"},
                                 {"Gain", 0.321869f, "30"},
                                 {"Comp/Limit", 0.0f, "Comp"},
                                 {"Emphasis", 1.0f, "0"},
                                 {"Meter", 0.5f, "GR"},
                                 {"Mix", 1.0f, "100"},
                                 {"Power", 1.0f, "On"},
                                 {"Master Bypass", 0.0f, "Off"},
                                 {"Model", 0.0f, "U"}};
    const auto& params = inst->getParameters();
    ASSERT_EQ(params.size(), 9);
    for (int i = 0; i < 9; ++i)
    {
        auto* p = params[i];
        // 100 is the maximum name length passed to the plug-in, which is longer than every name
        // here.
        EXPECT_EQ(p->getName(100), expected[i].name);
        EXPECT_NEAR(p->getDefaultValue(), expected[i].def, 1e-6);
        // A freshly created instance sits at its defaults.
        EXPECT_NEAR(p->getValue(), expected[i].def, 1e-6);
        EXPECT_EQ(p->getCurrentValueAsText(), expected[i].text) << expected[i].name;
        EXPECT_TRUE(p->isAutomatable());
    }
    // The host's bypass switch is "Master Bypass".
    ASSERT_NE(inst->getBypassParameter(), nullptr);
    EXPECT_EQ(inst->getBypassParameter()->getName(100), "Master Bypass");
    // Text goes through the plug-in's own conversion.
    EXPECT_EQ(params[5]->getText(0.375f, 100), "38");
    // Emphasis reads "0" at its default of 1.0, so 0.125 reading "88" fits text that counts down
    // from 100: (1 − 0.125) × 100 = 87.5, which rounds to 88, just as Mix at 0.375 gives 37.5,
    // which rounds to 38.
    EXPECT_EQ(params[3]->getText(0.125f, 100), "88");
}

TEST(Vst3Instance, BusLayoutsNegotiatedThroughTheHost)
{
    auto inst = hosttest::loadVst3();
    ASSERT_NE(inst, nullptr);
    using Set = juce::AudioChannelSet;
    struct Case
    {
        Set in, out;
        bool ok;
    };
    // Only layouts with the same channel set on input and output are accepted; mono to stereo and
    // stereo to mono are refused.
    const Case cases[] = {{Set::stereo(), Set::stereo(), true},
                          {Set::mono(), Set::mono(), true},
                          {Set::mono(), Set::stereo(), false},
                          {Set::stereo(), Set::mono(), false}};
    for (const auto& c : cases)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add(c.in);
        layout.outputBuses.add(c.out);
        EXPECT_EQ(inst->checkBusesLayoutSupported(layout), c.ok)
            << c.in.getDescription() << " -> " << c.out.getDescription();
    }
}
