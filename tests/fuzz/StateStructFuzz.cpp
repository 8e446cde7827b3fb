// Saved states built from a valid one and then damaged as the input bytes direct:
// missing, extra and duplicated PARAM children, values of the wrong type, huge, tiny,
// non-numeric or NaN, memory nodes full of garbage, deep nesting, foreign roots,
// declared entities, truncation and a lying length header.
#include "StateHarness.h"

#include <cstring>
#include <string>

namespace
{
// Serves the fuzz input as a stream of choices. Once the bytes run out, every read yields zeros
// instead of failing, so build always finishes.
class Reader
{
public:
    Reader(const uint8_t* d, size_t n) : p(d), left(n) {}

    bool empty() const { return left == 0; }

    uint8_t byte()
    {
        if (left == 0)
            return 0;
        --left;
        return *p++;
    }

    uint32_t u32()
    {
        uint32_t v = 0;
        // Assembles four bytes most significant first; for example, bytes 01 00 00 00 give
        // 16777216.
        for (int i = 0; i < 4; ++i)
            v = (v << 8) | byte();
        return v;
    }

    // n must be positive. The choice is the next byte modulo n, so an exhausted input always picks
    // 0.
    int pick(int n) { return byte() % n; }

    double f64()
    {
        uint64_t bits = 0;
        // These are raw bits, so the double can come out as NaN, an infinity or a subnormal as
        // well as an ordinary number.
        for (int i = 0; i < 8; ++i)
            bits = (bits << 8) | byte();
        double d;
        std::memcpy(&d, &bits, sizeof d);
        return d;
    }

private:
    const uint8_t* p;
    size_t left;
};

// Value spellings that a number parser may read differently: overflow, underflow, NaN and infinity
// forms, padding, trailing junk, hex, a comma decimal, malformed base64, entities and invalid
// UTF-8.
const char* const kValueTokens[] = {"0",
                                    "1",
                                    "0.5",
                                    "-0",
                                    "-1",
                                    "2",
                                    "1e39",
                                    "-1e39",
                                    "1e308",
                                    "1e999",
                                    "-1e999",
                                    "1e-320",
                                    "1e-45",
                                    "nan",
                                    "NaN",
                                    "-nan",
                                    "inf",
                                    "-inf",
                                    "Infinity",
                                    "abc",
                                    "",
                                    " 0.25 ",
                                    "0.5abc",
                                    "0x10",
                                    "1,5",
                                    "9e9999",
                                    "4294967296",
                                    "-2147483649",
                                    "base64:AAAA",
                                    "base64:",
                                    "base64:!!!!",
                                    "0.2774660",
                                    "true",
                                    "false",
                                    "&amp;",
                                    "\xc3\xa9",
                                    "\xff\xfe",
                                    ".",
                                    "+.5e-0",
                                    "00000000000000000001",
                                    "1e+308",
                                    "-1e-308",
                                    "0.9999999",
                                    "1.0000001",
                                    "\t1\n",
                                    "--1",
                                    "1e",
                                    "e1"};

// Valid parameter ids mixed with near misses (case, a trailing space, empty) and names used
// elsewhere in the document.
const char* const kIds[] = {"peak", "gain", "mode",  "emph", "meter", "mix", "power", "bypass", "model",
                            "",     "PEAK", "peak ", "memU", "x",     "id",  "value", "MIREO"};

const char* const kMemProps[] = {"peak", "gain", "emph", "mix", "mode", "meter", "model", "value", "id", "x"};

const char* const kNames[] = {"PARAM", "memU", "memW", "MIREO", "a", "PARAMS", "param", "x-y", "_"};

juce::String valueToken(Reader& r)
{
    // About a quarter of the time, it prints a random double with 17 significant digits so the
    // exact bits survive in the text. Otherwise it uses a listed token.
    if (r.pick(4) == 0)
    {
        char text[64];
        std::snprintf(text, sizeof text, "%.17g", r.f64());
        return text;
    }
    return juce::String::fromUTF8(kValueTokens[r.pick((int) std::size(kValueTokens))]);
}

template <size_t N> const char* choose(Reader& r, const char* const (&list)[N])
{
    return list[r.pick((int) N)];
}

juce::XmlElement* randomChild(Reader& r, juce::XmlElement& root)
{
    // Falls back to the root when it has no children, so callers that edit the result may be
    // editing the root itself.
    const int n = root.getNumChildElements();
    return n == 0 ? &root : root.getChildElement(r.pick(n));
}

// Entity declarations placed before the root: self-reference, exponential growth and
// entities that expand to elements.
std::string doctype(Reader& r, std::string& reference)
{
    switch (r.pick(5))
    {
    case 0:
        reference = "&a;";
        return "<!DOCTYPE MIREO [<!ENTITY a \"&a;\">]>";
    case 1:
    {
        // Nine levels, each holding ten references to the level below, so a full expansion of &l9;
        // is 10^9 copies of the ten-character base.
        std::string d = "<!DOCTYPE MIREO [<!ENTITY l0 \"hahahahaha\">";
        for (int i = 1; i < 10; ++i)
        {
            d += "<!ENTITY l" + std::to_string(i) + " \"";
            for (int k = 0; k < 10; ++k)
                d += "&l" + std::to_string(i - 1) + ";";
            d += "\">";
        }
        reference = "&l9;";
        return d + "]>";
    }
    case 2:
        reference = "&p;";
        return "<!DOCTYPE MIREO [<!ENTITY p \"<PARAM id='peak' value='nan'/>\">]>";
    case 3:
        reference = "&x;";
        return "<!DOCTYPE MIREO [<!ENTITY x \"<a>&x;</a>\">]>";
    default:
        reference = "&e;";
        // Names an external file and never declares the &e; that the body refers to.
        return "<!DOCTYPE MIREO SYSTEM \"/etc/passwd\">";
    }
}

std::vector<uint8_t> build(Reader& r)
{
    // Starts from a document that reads back as the defaults, so each damage step changes only
    // what it targets.
    juce::XmlElement root("MIREO");
    for (int i = 0; i < MireoProcessor::kNumParams; ++i)
    {
        auto* p = root.createNewChildElement("PARAM");
        p->setAttribute("id", MireoProcessor::kIds[(size_t) i]);
        p->setAttribute("value", MireoProcessor::kDefaults[(size_t) i]);
    }
    // Bit 1 adds memU and bit 2 adds memW; for example, pick 3 adds both and pick 0 adds neither.
    const int mems = r.pick(4);
    for (const char* name : {"memU", "memW"})
        if (mems & (name[3] == 'U' ? 1 : 2))
        {
            auto* m = root.createNewChildElement(name);
            for (const char* prop : {"peak", "gain", "emph", "mix", "mode"})
                m->setAttribute(prop, 0.5);
        }

    std::string entityDecl, entityRef;
    uint32_t deepDepth = 0;
    std::string deepName;
    bool deepClosed = false;
    bool hasDeep = false, hasEntity = false;
    int64_t truncateAt = -1;
    int64_t lengthField = -1;
    // At most 32 edits, stopping early once the input is used up. Later edits may undo or repeat
    // earlier ones.
    for (int ops = 0; ops < 32 && !r.empty(); ++ops)
    {
        // Cases 0 to 12 are the edits, and 13 falls to the default that sets a truncation point or
        // a false length.
        switch (r.pick(14))
        {
        case 0:
            // Only an actual child is removed; the root itself is kept.
            if (auto* c = randomChild(r, root); c != &root)
                root.removeChildElement(c, true);
            break;
        case 1:
        {
            auto* p = root.createNewChildElement("PARAM");
            p->setAttribute("id", choose(r, kIds));
            p->setAttribute("value", valueToken(r));
            break;
        }
        case 2:
            randomChild(r, root)->setAttribute("value", valueToken(r));
            break;
        case 3:
            randomChild(r, root)->removeAttribute(r.pick(2) ? "id" : "value");
            break;
        case 4:
            randomChild(r, root)->setAttribute(choose(r, kMemProps), valueToken(r));
            break;
        case 5:
        {
            auto* m = root.createNewChildElement(r.pick(2) ? "memU" : "memW");
            for (int k = r.pick(7); k > 0; --k)
                m->setAttribute(choose(r, kMemProps), valueToken(r));
            if (r.pick(3) == 0)
                m->createNewChildElement(choose(r, kNames))->setAttribute("peak", valueToken(r));
            break;
        }
        case 6:
            if (auto* m = root.getChildByName(r.pick(2) ? "memU" : "memW"))
                m->setAttribute(choose(r, kMemProps), valueToken(r));
            break;
        case 7:
        {
            auto* c = randomChild(r, root)->createNewChildElement(choose(r, kNames));
            c->setAttribute(choose(r, kMemProps), valueToken(r));
            // JUCE reads a parameter from any child with its id, whatever the type.
            if (r.pick(2) == 0)
            {
                c->setAttribute("id", choose(r, kIds));
                c->setAttribute("value", valueToken(r));
            }
            break;
        }
        case 8:
            // Nesting far deeper than any state, up to 131072 levels: an 8 MB stack is gone
            // by some 26000. Built once, at the end, with the last depth asked for.
            deepDepth = r.u32() % (1u << 17);
            deepName = choose(r, kNames);
            deepClosed = r.pick(2) == 0;
            // Only one marker is placed. A later case 8 just changes the depth, name and closing
            // that replace it at the end.
            if (!hasDeep)
                randomChild(r, root)->createNewChildElement("DEEPMARK");
            hasDeep = true;
            break;
        case 9:
            // Either tag must be refused, because the harness accepts changes only from a "MIREO"
            // root.
            root.setTagName(r.pick(2) ? "mireo" : "OTHER");
            break;
        case 10:
            randomChild(r, root)->addTextElement(valueToken(r));
            break;
        case 11:
            // A deep copy is appended, which duplicates PARAM or memory nodes.
            if (auto* c = randomChild(r, root); c != &root)
                root.addChildElement(new juce::XmlElement(*c));
            break;
        case 12:
            entityDecl = doctype(r, entityRef);
            if (!hasEntity)
                randomChild(r, root)->createNewChildElement("ENTITYMARK");
            hasEntity = true;
            break;
        default:
            if (r.pick(2))
                truncateAt = r.u32();
            else
                lengthField = r.u32();
            break;
        }
    }

    // Single-line, as copyXmlToBinary writes it; JUCE's writer needs a non-null line
    // ending once a text child comes before an element.
    auto format = juce::XmlElement::TextFormat().singleLine();
    format.newLineChars = "";
    auto text = root.toString(format).toStdString();
    // Replaces only the first occurrence of the mark.
    auto replace = [&text](const std::string& mark, const std::string& with)
    {
        const auto at = text.find(mark);
        if (at != std::string::npos)
            text.replace(at, mark.size(), with);
    };
    if (hasDeep)
    {
        std::string deep;
        // Reserves the opening and closing tags for every level up front, because depths reach
        // 131071.
        deep.reserve(deepDepth * (deepName.size() * 2 + 5));
        for (uint32_t k = 0; k < deepDepth; ++k)
            deep.append("<").append(deepName).append(">");
        if (deepClosed)
            for (uint32_t k = 0; k < deepDepth; ++k)
                deep.append("</").append(deepName).append(">");
        replace("<DEEPMARK/>", deep);
    }
    // When no entity was chosen, the mark is absent and this does nothing.
    replace("<ENTITYMARK/>", entityRef);
    if (hasEntity)
    {
        const auto headerEnd = text.find("?>");
        // The declaration goes right after the XML header when there is one, because a doctype
        // must follow it and precede the root.
        text.insert(headerEnd == std::string::npos ? 0 : headerEnd + 2, entityDecl);
    }

    // The layout copyXmlToBinary writes: magic, length, text, terminating zero.
    std::vector<uint8_t> blob(8 + text.size() + 1, 0);
    // Written little-endian, byte by byte, before the length field.
    const uint32_t magic = 0x21324356;
    // A false length is left as given, so it can point past the text or stop short of it.
    const auto length = lengthField >= 0 ? (uint32_t) lengthField : (uint32_t) text.size();
    for (int i = 0; i < 4; ++i)
    {
        blob[(size_t) i] = (uint8_t) (magic >> (8 * i));
        blob[(size_t) i + 4] = (uint8_t) (length >> (8 * i));
    }
    std::memcpy(blob.data() + 8, text.data(), text.size());
    if (truncateAt >= 0)
        blob.resize((size_t) truncateAt % (blob.size() + 1));
    return blob;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Reader r(data, size);
    const auto blob = build(r);
    return statefuzz::run(blob.data(), blob.size());
}
