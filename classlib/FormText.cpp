/*
 * Parses a UTF-8 form description, with an optional byte order mark, into a tree of TFormObject
 * records. Each object has a name, a class name, properties and nested child objects, and is
 * closed by 'end'. One recursive-descent Parser walks the text with a single position and a line
 * counter, and every reader skips blanks and // comments first through Peek or AtKeyword. Values
 * are strings, integers, floats, identifier sets, lists, binary blocks, item collections or
 * identifiers. Any error throws EParserError naming the current line, and nesting of objects and
 * values is capped at 100 levels.
 */
#include "FormText.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>

namespace {

class Parser {
 public:
  // Only a reference is held, so the text must outlive the parser; ParseFormText keeps it for the
  // whole call.
  explicit Parser(const std::string& text) : s_(text) {
    if (s_.size() >= 3 && s_.compare(0, 3, "\xEF\xBB\xBF") == 0) pos_ = 3;
  }

  TFormObject ParseRoot() {
    TFormObject root = ParseObject();
    SkipBlanks();
    // The whole text must be one object, so anything other than blanks and comments after its end
    // fails.
    if (pos_ < s_.size()) Fail("text after the final 'end'");
    return root;
  }

 private:
  [[noreturn]] void Fail(const std::string& what) const {
    // Reports line_, the line reached when the error was found, which may be later than where the
    // construct began.
    throw EParserError(Format("Form description line %d: %s", {line_, what}));
  }

  // Counts a line at each '\n'. A // comment runs to the end of its line and leaves the newline to
  // be counted.
  void SkipBlanks() {
    while (pos_ < s_.size()) {
      char c = s_[pos_];
      if (c == '\n') {
        ++line_;
        ++pos_;
      } else if (c == ' ' || c == '\t' || c == '\r') ++pos_;
      else if (c == '/' && pos_ + 1 < s_.size() && s_[pos_ + 1] == '/') {
        while (pos_ < s_.size() && s_[pos_] != '\n') ++pos_;
      } else break;
    }
  }

  char Peek() {
    SkipBlanks();
    // Returns 0 at the end of the text, which callers use to report unclosed lists and
    // collections.
    return pos_ < s_.size() ? s_[pos_] : 0;
  }

  void Expect(char c) {
    if (Peek() != c) Fail(std::string("'") + c + "' expected");
    ++pos_;
  }

  static bool IsIdentStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
  static bool IsIdentChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

  // An identifier, with dots when dotted is set ("Font.Name", "frmMain.ImageList1").
  std::string Ident(bool dotted) {
    if (!IsIdentStart(Peek())) Fail("identifier expected");
    std::size_t b = pos_;
    // A dot joins only when an identifier starts right after it, so "Font.Name" is one identifier
    // while "Font." stops before the dot.
    while (pos_ < s_.size() && (IsIdentChar(s_[pos_]) || (dotted && s_[pos_] == '.' && pos_ + 1 < s_.size() &&
                                                          IsIdentStart(s_[pos_ + 1]))))
      ++pos_;
    return s_.substr(b, pos_ - b);
  }

  // Matches case-insensitively ("Object", "END"), so word must be lowercase. The next character
  // must not continue an identifier, so "objects" is not "object". The position does not move past
  // the word; callers add its length.
  bool AtKeyword(const char* word) {
    SkipBlanks();
    std::size_t n = std::char_traits<char>::length(word);
    if (s_.size() - pos_ < n) return false;
    for (std::size_t i = 0; i < n; ++i)
      if (std::tolower(static_cast<unsigned char>(s_[pos_ + i])) != word[i]) return false;
    return pos_ + n == s_.size() || !IsIdentChar(s_[pos_ + n]);
  }

  // Objects and values nest; a bound keeps a hostile text from using up
  // the stack (here and in every later walk over the description).
  static constexpr int kMaxNesting = 100;
  class Nested {
   public:
    // Counts depth on entry and undoes it on every exit, exceptions included, so the 101st level
    // fails.
    explicit Nested(Parser& parser) : parser_(parser) {
      if (++parser_.depth_ > kMaxNesting) parser_.Fail("nesting too deep");
    }
    ~Nested() { --parser_.depth_; }
    Nested(const Nested&) = delete;
    Nested& operator=(const Nested&) = delete;

   private:
    Parser& parser_;
  };

  TFormObject ParseObject() {
    const Nested nested(*this);
    if (!AtKeyword("object")) Fail("'object' expected");
    TFormObject obj;
    // Recorded before the name is read, so it is the line of the 'object' keyword.
    obj.line = line_;
    pos_ += 6;
    obj.name = Ident(false);
    Expect(':');
    obj.className = Ident(false);
    // Inside an object, 'end' closes it, 'object' starts a child, and anything else must be a
    // property.
    for (;;) {
      if (AtKeyword("end")) {
        pos_ += 3;
        return obj;
      }
      if (AtKeyword("object")) obj.children.push_back(ParseObject());
      else obj.properties.push_back(ParseProperty());
    }
  }

  TFormProperty ParseProperty() {
    TFormProperty p;
    p.line = line_;
    p.name = Ident(true);
    Expect('=');
    p.value = ParseValue();
    return p;
  }

  std::string ParseString() {
    // 'text'#13#10'more': parts written without blanks between them join;
    // a "+" joins parts across blanks and lines.
    std::string r;
    bool first = true;
    for (;;) {
      char c;
      // Only the first part may follow blanks. Later parts must come directly after, or after a
      // '+' with blanks around it. Example: 'a'#13#10'b' gives a, CR, LF, b.
      if (first) c = Peek();
      else if (pos_ < s_.size() && (s_[pos_] == '\'' || s_[pos_] == '#')) c = s_[pos_];
      else if (Peek() == '+') {
        ++pos_;
        c = Peek();
        if (c != '\'' && c != '#') Fail("string expected after '+'");
      } else break;
      first = false;
      if (c == '\'') {
        ++pos_;
        for (;;) {
          if (pos_ >= s_.size() || s_[pos_] == '\n') Fail("unterminated string");
          if (s_[pos_] == '\'') {
            // Two quotes inside a string stand for one, so 'it''s' gives it's. A newline before
            // the closing quote fails.
            if (pos_ + 1 < s_.size() && s_[pos_ + 1] == '\'') {
              r += '\'';
              pos_ += 2;
              continue;
            }
            ++pos_;
            break;
          }
          r += s_[pos_++];
        }
      } else {
        ++pos_;
        std::size_t b = pos_;
        while (pos_ < s_.size() && std::isdigit(static_cast<unsigned char>(s_[pos_]))) ++pos_;
        if (b == pos_) Fail("character code expected");
        long code = 0;
        for (std::size_t i = b; i < pos_; ++i)
          if ((code = code * 10 + (s_[i] - '0')) > 0xFFFF) Fail("character code out of range");
        r += UTF8Encode(WideString(1, static_cast<WideChar>(code)));
      }
    }
    return r;
  }

  TFormValue ParseValue() {
    const Nested nested(*this);
    TFormValue v;
    char c = Peek();
    if (c == '\'' || c == '#') {
      v.kind = TFormValue::Kind::String;
      v.text = ParseString();
    } else if (c == '-' || c == '+' || c == '$' || std::isdigit(static_cast<unsigned char>(c))) {
      std::size_t b = pos_;
      if (c == '-' || c == '+') ++pos_;
      // Example: "-$10" reads 16 and negates it to -16, while "$FFFFFFFFFFFFFFFF" fills 64 bits
      // and becomes -1.
      if (pos_ < s_.size() && s_[pos_] == '$') {
        ++pos_;
        while (pos_ < s_.size() && std::isxdigit(static_cast<unsigned char>(s_[pos_]))) ++pos_;
        std::string digits = s_.substr(b, pos_ - b);
        bool neg = digits[0] == '-';
        std::string hex = digits.substr(digits.find('$') + 1);
        if (hex.empty()) Fail("hexadecimal digits expected");
        // Up to 64 bits, taken as their two's-complement pattern.
        errno = 0;
        const std::uint64_t bits = std::strtoull(hex.c_str(), nullptr, 16);
        if (errno == ERANGE) Fail("number out of range");
        v.integer = static_cast<std::int64_t>(neg ? 0 - bits : bits);
      } else {
        while (pos_ < s_.size() && std::isdigit(static_cast<unsigned char>(s_[pos_]))) ++pos_;
        bool isFloat = false;
        // A '.' or exponent marks a float. After it, digits, signs and e/E are all taken, and the
        // whole run goes to strtod.
        if (pos_ < s_.size() && (s_[pos_] == '.' || s_[pos_] == 'e' || s_[pos_] == 'E')) {
          isFloat = true;
          ++pos_;
          while (pos_ < s_.size() &&
                 (std::isdigit(static_cast<unsigned char>(s_[pos_])) || s_[pos_] == '-' || s_[pos_] == '+' ||
                  s_[pos_] == 'e' || s_[pos_] == 'E'))
            ++pos_;
        }
        std::string num = s_.substr(b, pos_ - b);
        if (num == "-" || num == "+") Fail("number expected");
        if (isFloat) {
          v.kind = TFormValue::Kind::Float;
          v.number = std::strtod(num.c_str(), nullptr);
        } else {
          errno = 0;
          // Decimal integers outside the int64 range fail through ERANGE.
          v.integer = std::strtoll(num.c_str(), nullptr, 10);
          if (errno == ERANGE) Fail("number out of range");
        }
      }
    } else if (c == '[') {
      ++pos_;
      v.kind = TFormValue::Kind::Set;
      // A set holds plain identifiers separated by commas, and [] gives an empty set.
      while (Peek() != ']') {
        TFormValue item;
        item.kind = TFormValue::Kind::Ident;
        item.text = Ident(false);
        v.items.push_back(item);
        if (Peek() == ',') ++pos_;
        else if (Peek() != ']') Fail("',' or ']' expected");
      }
      ++pos_;
    } else if (c == '(') {
      ++pos_;
      v.kind = TFormValue::Kind::List;
      // List items need no separators, so (1 2 'x') holds three values.
      while (Peek() != ')') {
        if (!Peek()) Fail("')' expected");
        v.items.push_back(ParseValue());
      }
      ++pos_;
    } else if (c == '{') {
      ++pos_;
      v.kind = TFormValue::Kind::Binary;
      int nibble = -1;
      for (;;) {
        // Blanks and comments may sit between hex digits. Digits pair into bytes high nibble
        // first, so {0A FF} gives bytes 0x0A and 0xFF.
        SkipBlanks();
        if (pos_ >= s_.size()) Fail("'}' expected");
        char h = s_[pos_++];
        if (h == '}') break;
        int d = std::isdigit(static_cast<unsigned char>(h))   ? h - '0'
                : (h >= 'a' && h <= 'f')                      ? h - 'a' + 10
                : (h >= 'A' && h <= 'F')                      ? h - 'A' + 10
                                                              : -1;
        if (d < 0) Fail("hexadecimal digit expected");
        if (nibble < 0) nibble = d;
        else {
          v.bytes += static_cast<char>(nibble << 4 | d);
          nibble = -1;
        }
      }
      if (nibble >= 0) Fail("odd number of hexadecimal digits");
    } else if (c == '<') {
      ++pos_;
      // A collection is written <item ... end item ... end>, and each item becomes its own list of
      // properties.
      v.kind = TFormValue::Kind::Collection;
      while (Peek() != '>') {
        if (!AtKeyword("item")) Fail("'item' expected");
        pos_ += 4;
        std::vector<TFormProperty> props;
        while (!AtKeyword("end")) {
          if (!Peek()) Fail("'end' expected");
          props.push_back(ParseProperty());
        }
        pos_ += 3;
        v.collection.push_back(std::move(props));
      }
      ++pos_;
    } else if (IsIdentStart(c)) {
      v.kind = TFormValue::Kind::Ident;
      // Any other value starting with an identifier is kept as an Ident, dots included.
      v.text = Ident(true);
    } else Fail("value expected");
    return v;
  }

  const std::string& s_;
  std::size_t pos_ = 0;
  int line_ = 1;
  int depth_ = 0;
};

}  // namespace

// Parses the whole text as one root object; any EParserError passes straight to the caller.
TFormObject ParseFormText(const std::string& utf8) { return Parser(utf8).ParseRoot(); }
