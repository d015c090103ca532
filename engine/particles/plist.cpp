/*
 * Turns property-list XML into a tree of PlistValue and answers lookups in it. parsePlist() runs
 * one Reader per document: pugixml builds a node tree, document() picks the single element inside
 * <plist>, and value() converts it recursively, leaning on text() and number() for the leaves. A
 * refusal inside value() is stored by setError() as a node and a message, travels up as false, and
 * becomes a message with a line number in document().
 */
#include "engine/particles/plist.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <pugixml.hpp>

#include "engine/core/utf8.h"

namespace mt {

// A linear scan, so of two equal keys the first in the file wins. The pointer leads into `items`
// and holds only while that vector is left unchanged.
const PlistValue* PlistValue::find(const std::string& key) const {
    if (type != Type::Dict) return nullptr;
    for (size_t i = 0; i < keys.size(); ++i)
        if (keys[i] == key) return &items[i];
    return nullptr;
}

// A Bool passes the type test too, so <true/> yields 1.0 and <false/> 0.0.
double PlistValue::numberFor(const std::string& key, double fallback) const {
    const PlistValue* v = find(key);
    if (!v || v->type == Type::String || v->type == Type::Dict || v->type == Type::Array) return fallback;
    return v->number;
}

std::string PlistValue::stringFor(const std::string& key, const std::string& fallback) const {
    const PlistValue* v = find(key);
    return v && v->type == Type::String ? v->text : fallback;
}

namespace {

// Deeper nesting than any particle file needs is treated as a broken file rather than
// recursed into.
constexpr int kMaxDepth = 32;

// The text is kept exactly as written (no line-end conversion, whitespace-only text kept), the
// entities are expanded by `expand` so that an unknown one is an error, and text outside the
// <plist> element is kept so that it can be refused.
constexpr unsigned kParseOptions = pugi::parse_cdata | pugi::parse_ws_pcdata_single | pugi::parse_fragment;

bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// Empty text counts as blank.
bool isBlank(const char* text) {
    for (; *text; ++text)
        if (!isSpace(*text)) return false;
    return true;
}

class Reader {
  public:
    explicit Reader(const std::string& xml) : xml_(xml) {}

    std::optional<PlistValue> document(std::string* error) {
        pugi::xml_document doc;
        // With the encoding fixed to UTF-8 nothing is converted, so the offsets pugixml reports
        // index xml_ directly and lineAt() can use them.
        pugi::xml_parse_result parsed =
            doc.load_buffer(xml_.data(), xml_.size(), kParseOptions, pugi::encoding_utf8);
        if (!parsed) {
            if (error) *error = "line " + std::to_string(lineAt(parsed.offset)) + ": " + parsed.description();
            return std::nullopt;
        }
        pugi::xml_node plist;
        for (pugi::xml_node n : doc.children()) {
            if (isText(n) && isBlank(n.value())) continue;
            // `plist` is already set here, so whatever follows the first root is refused, a second
            // <plist> included.
            if (plist) return fail(error, n, "text after </plist>");
            if (n.type() != pugi::node_element || std::strcmp(n.name(), "plist") != 0)
                return fail(error, n, "expected <plist>");
            plist = n;
        }
        if (!plist) return fail(error, doc, "expected <plist>");
        pugi::xml_node top;
        for (pugi::xml_node n : plist.children()) {
            if (isText(n) && isBlank(n.value())) continue;
            if (top) return fail(error, n, "expected </plist>");
            top = n;
        }
        if (!top) return fail(error, plist, "empty <plist>");
        PlistValue v;
        // failedAt_ is a handle into `doc`, so its line must be worked out here, before `doc` is
        // destroyed on return.
        if (!value(top, v, 0)) return fail(error, failedAt_, error_);
        return v;
    }

  private:
    static bool isText(pugi::xml_node n) {
        return n.type() == pugi::node_pcdata || n.type() == pugi::node_cdata;
    }

    int lineAt(ptrdiff_t offset) const {
        int line = 1;
        for (ptrdiff_t i = 0; i < offset && i < static_cast<ptrdiff_t>(xml_.size()); ++i)
            line += xml_[i] == '\n';
        return line;
    }
    std::optional<PlistValue> fail(std::string* error, pugi::xml_node at, const std::string& what) const {
        if (error) *error = "line " + std::to_string(lineAt(at.offset_debug())) + ": " + what;
        return std::nullopt;
    }
    // Returns false so that a caller can record the failure and leave in one statement. Callers
    // pass that false straight up, so the first error is the one reported.
    bool setError(pugi::xml_node at, const std::string& what) {
        failedAt_ = at;
        error_ = what;
        return false;
    }

    // Character data with the five XML entities and numeric character references expanded; any
    // other entity is an error. CDATA is taken as it is.
    bool expand(pugi::xml_node n, const char* raw, std::string& out) {
        for (const char* p = raw; *p;) {
            if (*p != '&') {
                out += *p++;
                continue;
            }
            const char* semi = std::strchr(p, ';');
            // At most nine characters may stand between '&' and ';'. The longest plain reference,
            // &#x10FFFF;, has eight, while a stray '&' with a distant ';' fails here.
            if (!semi || semi - p > 10) return setError(n, "bad entity");
            std::string name(p + 1, semi);
            p = semi + 1;
            if (name == "amp")
                out += '&';
            else if (name == "lt")
                out += '<';
            else if (name == "gt")
                out += '>';
            else if (name == "quot")
                out += '"';
            else if (name == "apos")
                out += '\'';
            else if (name.size() > 1 && name[0] == '#') {
                const bool hex = name[1] == 'x';
                char* end = nullptr;
                // &#65; is parsed from "65" in base 10 and &#x41; from "41" in base 16; both give
                // 65, 'A'. Missing digits, as in &#x;, leave 0, and an overflow gives ULONG_MAX,
                // so the range test below refuses both. Surrogates are refused because they have
                // no UTF-8 form.
                const unsigned long cp = std::strtoul(name.c_str() + (hex ? 2 : 1), &end, hex ? 16 : 10);
                if (*end != '\0' || cp == 0 || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
                    return setError(n, "bad character reference &" + name + ";");
                appendUtf8(out, static_cast<std::uint32_t>(cp));
            } else {
                return setError(n, "unknown entity &" + name + ";");
            }
        }
        return true;
    }

    // The text of an element that holds nothing but text.
    bool text(pugi::xml_node element, std::string& out) {
        // A comment or CDATA section splits the text into several nodes, so the pieces are
        // appended in order. An element without children leaves `out` empty.
        for (pugi::xml_node n : element.children()) {
            if (n.type() == pugi::node_cdata)
                out += n.value();
            else if (n.type() != pugi::node_pcdata)
                return setError(n, std::string("unexpected <") + n.name() + "> in <" + element.name() + ">");
            else if (!expand(n, n.value(), out))
                return false;
        }
        return true;
    }

    // Leading space is skipped by hand so that `end == begin` means no number was read, as with
    // empty text. " 12 " gives 12.0, "12px" fails at 'p', and "1e3" is good as a real but fails at
    // 'e' as an integer.
    bool number(pugi::xml_node at, const std::string& t, double& out, bool integer) {
        const char* begin = t.c_str();
        while (isSpace(*begin)) ++begin;
        char* end = nullptr;
        // strtoll and strtod set errno on a range error but never clear it, so an old ERANGE would
        // fail a good number.
        errno = 0;
        out = integer ? static_cast<double>(std::strtoll(begin, &end, 10)) : std::strtod(begin, &end);
        while (end && isSpace(*end)) ++end;
        if (end == begin || !end || *end != '\0' || errno == ERANGE)
            return setError(at, "bad number '" + t + "'");
        return true;
    }

    // Fills `v` by appending, so it must come in fresh; after a failure it may be half filled and
    // document() drops it. The top value has depth 0, so depth 32 is still read and 33 refused.
    bool value(pugi::xml_node node, PlistValue& v, int depth) {
        if (depth > kMaxDepth) return setError(node, "nested too deeply");
        if (node.type() != pugi::node_element) return setError(node, "expected a value element");
        const std::string n = node.name();
        if (n == "true" || n == "false") {
            v.type = PlistValue::Type::Bool;
            v.number = n == "true" ? 1.0 : 0.0;
            for (pugi::xml_node c : node.children())
                if (!(c.type() == pugi::node_pcdata && isBlank(c.value())))
                    return setError(c, "expected </" + n + ">");
            return true;
        }
        if (n == "string" || n == "real" || n == "integer") {
            std::string t;
            if (!text(node, t)) return false;
            if (n == "string") {
                v.type = PlistValue::Type::String;
                v.text = std::move(t);
                return true;
            }
            v.type = n == "real" ? PlistValue::Type::Real : PlistValue::Type::Integer;
            return number(node, t, v.number, n == "integer");
        }
        if (n == "dict" || n == "array") {
            const bool dict = n == "dict";
            v.type = dict ? PlistValue::Type::Dict : PlistValue::Type::Array;
            // Keys and values must alternate. Each <key> adds to `keys` and the next element to
            // `items`, which keeps keys[i] paired with items[i]. A second <key> in a value's place
            // reaches value() and is refused there as unsupported.
            bool keyPending = false;
            for (pugi::xml_node c : node.children()) {
                if (isText(c) && isBlank(c.value())) continue;
                if (dict && !keyPending) {
                    if (c.type() != pugi::node_element || std::strcmp(c.name(), "key") != 0)
                        return setError(c, "expected <key> in <dict>");
                    std::string k;
                    if (!text(c, k)) return false;
                    v.keys.push_back(std::move(k));
                    keyPending = true;
                    continue;
                }
                keyPending = false;
                v.items.emplace_back();
                // The reference from back() stays good during the recursion, which grows only the
                // child's own vectors.
                if (!value(c, v.items.back(), depth + 1)) return false;
            }
            if (keyPending) return setError(node.last_child(), "<key> without a value");
            return true;
        }
        return setError(node, "unsupported element <" + n + ">");
    }

    // Not a copy: the caller's string must outlive the Reader.
    const std::string& xml_;
    pugi::xml_node failedAt_;
    std::string error_;
};

}  // namespace

// `error` may be null, and is left untouched on success.
std::optional<PlistValue> parsePlist(const std::string& xml, std::string* error) {
    return Reader(xml).document(error);
}

}  // namespace mt
