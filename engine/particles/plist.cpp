/*
 * Parses an XML property list held in a string into a tree of PlistValue nodes and looks up
 * entries in that tree. The reader makes one forward pass: the document level checks the plist
 * wrapper, then the value step calls itself for each nested dict or array entry. Its steps share a
 * read position and one error text, and a false result travels up unchanged until the document
 * level turns it into a message. The lookups work on the finished tree and fall back when a key is
 * missing or holds another type.
 */
#include "engine/particles/plist.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>

namespace mt {

// A linear scan in file order, so the first of two equal keys wins. The pointer leads into items
// and is only good while that vector is left unchanged.
const PlistValue* PlistValue::find(const std::string& key) const {
    if (type != Type::Dict) return nullptr;
    for (size_t i = 0; i < keys.size(); ++i)
        if (keys[i] == key) return &items[i];
    return nullptr;
}

double PlistValue::numberFor(const std::string& key, double fallback) const {
    const PlistValue* v = find(key);
    // Text is not converted: an entry written as a string gives the fallback even if it reads "5",
    // while a bool gives 0 or 1.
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

class Reader {
public:
    explicit Reader(const std::string& s) : s_(s) {}

    std::optional<PlistValue> document(std::string* error) {
        skipMisc();
        Tag open;
        if (!readTag(open) || open.closing || open.name != "plist") return fail(error, "expected <plist>");
        if (open.selfClosing) return fail(error, "empty <plist>");
        PlistValue top;
        skipMisc();
        // error_ already holds the reason here, as each false return inside value() has set it.
        if (!value(top, 0)) return fail(error, error_);
        skipMisc();
        Tag close;
        if (!readTag(close) || !close.closing || close.name != "plist") return fail(error, "expected </plist>");
        skipMisc();
        if (pos_ != s_.size()) return fail(error, "text after </plist>");
        return top;
    }

private:
    struct Tag {
        std::string name;
        bool closing = false;
        bool selfClosing = false;
    };

    std::optional<PlistValue> fail(std::string* error, const std::string& what) {
        // A recorded error_ takes precedence over `what`, since it names the exact problem; `what`
        // is used when the tags were well formed but not the expected ones. The line is counted up
        // to where reading stopped.
        if (error) *error = "line " + std::to_string(line()) + ": " + (error_.empty() ? what : error_);
        return std::nullopt;
    }
    bool setError(const std::string& what) {
        // Keeps the first error, so an outer step that fails as a result cannot hide the cause.
        if (error_.empty()) error_ = what;
        return false;
    }
    int line() const {
        int n = 1;
        for (size_t i = 0; i < pos_ && i < s_.size(); ++i) n += s_[i] == '\n';
        return n;
    }

    void skipSpace() {
        while (pos_ < s_.size() && (s_[pos_] == ' ' || s_[pos_] == '\t' || s_[pos_] == '\r' || s_[pos_] == '\n'))
            ++pos_;
    }
    // compare() throws if pos_ is past the end, so each step that moves pos_ must leave it at
    // s_.size() or less. At the end itself the result is simply false.
    bool startsWith(const char* p) const { return s_.compare(pos_, std::char_traits<char>::length(p), p) == 0; }
    bool skipPast(const char* end) {
        size_t at = s_.find(end, pos_);
        if (at == std::string::npos) {
            // With no terminator, the rest of the text is skipped, which ends the loop in
            // skipMisc(); the next readTag() then reports the failure.
            pos_ = s_.size();
            return false;
        }
        pos_ = at + std::char_traits<char>::length(end);
        return true;
    }
    // Whitespace, the XML declaration, DOCTYPE and comments.
    void skipMisc() {
        for (;;) {
            skipSpace();
            // "<!--" has to be tested before "<!": otherwise "<!-- a > b -->" would end at its
            // first '>' and leave " b -->" behind as text.
            if (startsWith("<?")) skipPast("?>");
            else if (startsWith("<!--")) skipPast("-->");
            else if (startsWith("<!")) skipPast(">");
            else return;
        }
    }

    bool readTag(Tag& tag) {
        if (pos_ >= s_.size() || s_[pos_] != '<') return setError("expected a tag");
        ++pos_;
        if (pos_ < s_.size() && s_[pos_] == '/') {
            tag.closing = true;
            ++pos_;
        }
        size_t start = pos_;
        while (pos_ < s_.size() && (std::isalnum(static_cast<unsigned char>(s_[pos_])) || s_[pos_] == '_')) ++pos_;
        tag.name = s_.substr(start, pos_ - start);
        if (tag.name.empty()) return setError("bad tag");
        // Attributes (plist version="1.0") are not needed.
        size_t end = s_.find('>', pos_);
        if (end == std::string::npos) return setError("unterminated tag <" + tag.name);
        // For "<dict/>" the name stops at '/', the '>' is one further on, and the character before
        // it marks the tag as self-closing.
        tag.selfClosing = end > pos_ && s_[end - 1] == '/';
        pos_ = end + 1;
        return true;
    }

    // Character data up to the next '<', with the five XML entities and numeric references.
    bool text(std::string& out) {
        while (pos_ < s_.size() && s_[pos_] != '<') {
            char c = s_[pos_];
            if (c != '&') {
                out += c;
                ++pos_;
                continue;
            }
            size_t semi = s_.find(';', pos_);
            // Limits the name between '&' and ';' to 9 characters, so a stray '&' does not swallow
            // text up to some distant ';'.
            if (semi == std::string::npos || semi - pos_ > 10) return setError("bad entity");
            std::string name = s_.substr(pos_ + 1, semi - pos_ - 1);
            pos_ = semi + 1;
            if (name == "amp") out += '&';
            else if (name == "lt") out += '<';
            else if (name == "gt") out += '>';
            else if (name == "quot") out += '"';
            else if (name == "apos") out += '\'';
            else if (name.size() > 1 && name[0] == '#') {
                bool hex = name[1] == 'x';
                // "&#x41;" skips two characters and reads 41 in base 16, "&#65;" skips one and
                // reads base 10; both give 'A'. Text without digits gives 0 and is refused below.
                long code = std::strtol(name.c_str() + (hex ? 2 : 1), nullptr, hex ? 16 : 10);
                // One char is appended, which is complete UTF-8 only up to 0x7f. Characters beyond
                // that can still stand in the text directly, as their bytes are copied unchanged.
                if (code <= 0 || code > 0x7f) return setError("unsupported character reference &" + name + ";");
                out += static_cast<char>(code);
            } else {
                return setError("unknown entity &" + name + ";");
            }
        }
        return true;
    }

    bool closeTag(const std::string& name) {
        Tag close;
        if (!readTag(close)) return false;
        if (!close.closing || close.name != name) return setError("expected </" + name + ">");
        return true;
    }

    bool number(const std::string& t, double& out, bool integer) {
        const char* begin = t.c_str();
        while (*begin == ' ' || *begin == '\n' || *begin == '\t' || *begin == '\r') ++begin;
        char* end = nullptr;
        // strtod and strtoll set errno only on failure, so an old ERANGE would otherwise reject a
        // good number.
        errno = 0;
        out = integer ? static_cast<double>(std::strtoll(begin, &end, 10)) : std::strtod(begin, &end);
        while (end && (*end == ' ' || *end == '\n' || *end == '\t' || *end == '\r')) ++end;
        // The whole text must be used up: "12.5" as an integer stops at ".5" and is refused. Empty
        // or blank text leaves end at begin and is refused too.
        if (end == begin || !end || *end != '\0' || errno == ERANGE) return setError("bad number '" + t + "'");
        return true;
    }

    bool value(PlistValue& v, int depth) {
        // The top value has depth 0 and each nesting adds 1, so depth 32 is still read and 33 is
        // an error. This bounds the recursion on the call stack.
        if (depth > kMaxDepth) return setError("nested too deeply");
        Tag tag;
        if (!readTag(tag)) return false;
        if (tag.closing) return setError("unexpected </" + tag.name + ">");
        const std::string& n = tag.name;
        if (n == "true" || n == "false") {
            v.type = PlistValue::Type::Bool;
            v.number = n == "true" ? 1.0 : 0.0;
            if (!tag.selfClosing) {
                skipSpace();
                return closeTag(n);
            }
            return true;
        }
        if (n == "string" || n == "real" || n == "integer") {
            std::string t;
            // A self-closing element leaves t empty: fine for a string, but number() then rejects
            // a real or integer.
            if (!tag.selfClosing && (!text(t) || !closeTag(n))) return false;
            if (n == "string") {
                v.type = PlistValue::Type::String;
                v.text = std::move(t);
                return true;
            }
            v.type = n == "real" ? PlistValue::Type::Real : PlistValue::Type::Integer;
            return number(t, v.number, n == "integer");
        }
        if (n == "dict" || n == "array") {
            bool dict = n == "dict";
            v.type = dict ? PlistValue::Type::Dict : PlistValue::Type::Array;
            if (tag.selfClosing) return true;
            for (;;) {
                skipMisc();
                // Tested only between entries, so a key directly followed by "</dict>" goes on to
                // value(), which reports the unexpected closing tag.
                if (startsWith("</")) return closeTag(n);
                if (dict) {
                    Tag key;
                    if (!readTag(key)) return false;
                    if (key.closing || key.name != "key") return setError("expected <key> in <dict>");
                    std::string k;
                    if (!key.selfClosing && (!text(k) || !closeTag("key"))) return false;
                    v.keys.push_back(std::move(k));
                    skipMisc();
                }
                // Each key is pushed just before its item, which keeps keys[i] and items[i]
                // paired. The item is filled in place; a failure may leave the pair incomplete,
                // but document() then discards the whole tree.
                v.items.emplace_back();
                if (!value(v.items.back(), depth + 1)) return false;
            }
        }
        return setError("unsupported element <" + n + ">");
    }

    // Only a reference, so the text must outlive the Reader. parsePlist() uses it within a single
    // expression, and the resulting values own their strings.
    const std::string& s_;
    size_t pos_ = 0;
    std::string error_;
};

}  // namespace

std::optional<PlistValue> parsePlist(const std::string& xml, std::string* error) {
    return Reader(xml).document(error);
}

}  // namespace mt
