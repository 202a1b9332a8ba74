// Statements of a resource script: STRINGTABLE, DIALOG and its controls, MENU, ACCELERATORS, BITMAP, ICON.
#include "parser.h"

#include "expression.h"
#include "image.h"
#include "win/user.h" // the style, menu item and accelerator bits the tables carry

#include <algorithm>
#include <cctype>
#include <iterator>
#include <set>

namespace kv::rc {
namespace {

// Builds the Script model from the finished token list by recursive descent. parse() calls
// statement() until the End token; a statement reads a name and a type word, then hands over to
// the method for that type, which fills its part of the Resource, while STRINGTABLE writes
// straight into the script's string map. The methods share one cursor, pos_, and leave it on the
// first token they did not use, so the order of their calls is the grammar. Plain numbers go
// through evaluate(), which moves the same cursor, and errors go to fail().
constexpr unsigned long kChildVisible = WS_CHILD | WS_VISIBLE;
constexpr unsigned long kDialogDefault = WS_POPUP | WS_BORDER | WS_SYSMENU; // a dialog without STYLE

// The short control statements: class, default style, and whether the text comes before the id.
struct ShortForm {
    const char* word;
    const char* cls;
    unsigned long style;
    // False means the statement starts with the id, as in EDITTEXT 5, 0, 0, 40, 12.
    bool has_text;
};

// The words are in upper case because control() compares them with the upper-cased token. The
// styles are only defaults: control() adds WS_CHILD and WS_VISIBLE, and a NOT in the script can
// take bits away again.
const ShortForm kShortForms[] = {
    {"LTEXT", "STATIC", SS_LEFT | WS_GROUP, true},
    {"CTEXT", "STATIC", SS_CENTER | WS_GROUP, true},
    {"RTEXT", "STATIC", SS_RIGHT | WS_GROUP, true},
    {"PUSHBUTTON", "BUTTON", BS_PUSHBUTTON | WS_TABSTOP, true},
    {"DEFPUSHBUTTON", "BUTTON", BS_DEFPUSHBUTTON | WS_TABSTOP, true},
    {"CHECKBOX", "BUTTON", BS_CHECKBOX | WS_TABSTOP, true},
    {"AUTOCHECKBOX", "BUTTON", BS_AUTOCHECKBOX | WS_TABSTOP, true},
    {"STATE3", "BUTTON", BS_3STATE | WS_TABSTOP, true},
    {"AUTO3STATE", "BUTTON", BS_AUTO3STATE | WS_TABSTOP, true},
    {"RADIOBUTTON", "BUTTON", BS_RADIOBUTTON, true},
    {"AUTORADIOBUTTON", "BUTTON", BS_AUTORADIOBUTTON, true},
    {"GROUPBOX", "BUTTON", BS_GROUPBOX, true},
    {"EDITTEXT", "EDIT", ES_LEFT | WS_BORDER | WS_TABSTOP, false},
    {"LISTBOX", "LISTBOX", LBS_NOTIFY | WS_BORDER | WS_VSCROLL, false},
    {"COMBOBOX", "COMBOBOX", CBS_SIMPLE | WS_TABSTOP, false},
    {"SCROLLBAR", "SCROLLBAR", SBS_HORZ, false},
};

struct Option {
    const char* word;
    // Must not be 0, which option() returns for a word that is not in its table.
    int flag;
};

const Option kMenuOptions[] = {
    {"GRAYED", MF_GRAYED},       {"INACTIVE", MF_DISABLED},         {"CHECKED", MF_CHECKED},
    {"MENUBREAK", MF_MENUBREAK}, {"MENUBARBREAK", MF_MENUBARBREAK}, {"HELP", MF_HELP}};

// VIRTKEY and ASCII are not in the table because accelerators() has to see them separately to
// refuse the pair.
const Option kAccelOptions[] = {
    {"NOINVERT", FNOINVERT}, {"SHIFT", FSHIFT}, {"CONTROL", FCONTROL}, {"ALT", FALT}};

// Good for one parse, since parse() moves the result out. The dependency list belongs to the
// caller and must outlive the parser.
class Parser {
  public:
    Parser(std::vector<Token> tokens, const std::string& base_dir, std::vector<std::string>& dependencies)
        : tokens_(std::move(tokens)), base_dir_(base_dir), dependencies_(dependencies) {
        // cur() does not check bounds, so the list needs this End token as a stop. It carries the
        // last token's position, so an error at the end of the input points at the last line that
        // held a token.
        Token end;
        end.where = tokens_.empty() ? Where{"<script>", 1} : tokens_.back().where;
        tokens_.push_back(end);
    }

    Script parse() {
        while (cur().kind != TokenKind::End)
            statement();
        return std::move(script_);
    }

  private:
    // ---- Tokens
    const Token& cur() const { return tokens_[pos_]; }
    bool is_punct(const char* s) const { return cur().kind == TokenKind::Punct && cur().text == s; }
    // s must be given in upper case; the script may spell the word in any case.
    bool is_word(const char* s) const { return cur().kind == TokenKind::Ident && upper(cur().text) == s; }
    // Braces and BEGIN/END are interchangeable and are not paired up: a block opened by '{' may
    // close with END.
    bool is_open() const { return is_punct("{") || is_word("BEGIN"); }
    bool is_close() const { return is_punct("}") || is_word("END"); }
    void expect_open() {
        if (!is_open()) fail(cur().where, "'{' or BEGIN expected" + got());
        ++pos_;
    }
    // ", found ..." for an error message.
    std::string got() const {
        if (cur().kind == TokenKind::End) return ", found end of file";
        return ", found '" + (cur().kind == TokenKind::String ? "\"" + cur().text + "\"" : cur().text) + "'";
    }
    void optional_comma() {
        if (is_punct(",")) ++pos_;
    }
    void need_comma() {
        if (!is_punct(",")) fail(cur().where, "',' expected" + got());
        ++pos_;
    }
    // Mirrors the tokens Expression::unary() accepts as a start; a prefix operator added there has
    // to be added here too.
    bool starts_number() const {
        return cur().kind == TokenKind::Number ||
               (cur().kind == TokenKind::Punct &&
                (cur().text == "(" || cur().text == "-" || cur().text == "~" || cur().text == "+" ||
                 cur().text == "!"));
    }
    // An option word of the table, consumed; 0 when the current token is none of them.
    int option(const Option* begin, const Option* end) {
        if (cur().kind != TokenKind::Ident) return 0;
        std::string o = upper(cur().text);
        for (auto* p = begin; p != end; ++p)
            if (o == p->word) {
                ++pos_;
                return p->flag;
            }
        return 0;
    }

    // ---- Values
    long long number() {
        // Checked before evaluate() so that the message can name the token that was found.
        if (!starts_number()) {
            if (cur().kind == TokenKind::Ident) fail(cur().where, "unknown name '" + cur().text + "'");
            fail(cur().where, "number expected" + got());
        }
        // Takes as much as forms an expression and stops at the first token that does not continue
        // it: 4 * 2, 7 gives 8 and leaves the cursor on the comma.
        return evaluate(tokens_, pos_);
    }
    std::string string_literal() {
        if (cur().kind != TokenKind::String) fail(cur().where, "string expected" + got());
        std::string s = cur().text;
        ++pos_;
        while (cur().kind == TokenKind::String)
            s += tokens_[pos_++].text; // adjacent literals join
        return s;
    }
    // A style: terms joined by '|', each a number expression or NOT term (bits to clear).
    void style(unsigned long& set, unsigned long& clear) {
        // The chain is split here because evaluate() would reject NOT as an unknown name. Both
        // masks only gain bits; what clear is applied to is up to the caller.
        for (;;) {
            if (is_word("NOT")) {
                ++pos_;
                clear |= (unsigned long)style_term();
            } else {
                set |= (unsigned long)style_term();
            }
            if (!is_punct("|")) break;
            ++pos_;
        }
    }
    // One operand of the '|' chain; '+' and '&' join operands, anything else only inside parentheses.
    long long style_term() {
        if (!starts_number()) {
            if (cur().kind == TokenKind::Ident) fail(cur().where, "unknown name '" + cur().text + "'");
            fail(cur().where, "style expected" + got());
        }
        if (is_punct("(")) return evaluate(tokens_, pos_);
        long long v;
        if (is_punct("~")) {
            ++pos_;
            v = ~style_term();
        } else if (is_punct("-")) {
            ++pos_;
            v = -style_term();
        } else {
            v = cur().value;
            ++pos_;
        }
        while (is_punct("+") || is_punct("&")) {
            bool add = cur().text == "+";
            ++pos_;
            long long r = style_term();
            v = add ? v + r : (v & r);
        }
        return v;
    }
    std::string text_or_name() {
        if (cur().kind == TokenKind::String) return string_literal();
        if (cur().kind == TokenKind::Ident) return upper(tokens_[pos_++].text);
        // The same spelling as Name::key(), so a bare 12 becomes "#12", the key of resource number
        // 12.
        return "#" + std::to_string(number());
    }
    std::string class_name() {
        // Kept as spelled, unlike the bare words that text_or_name() puts in upper case.
        if (cur().kind == TokenKind::Ident) return tokens_[pos_++].text;
        return string_literal();
    }

    // Reads a name in one of three forms: a word or string, upper-cased so that logo and "LOGO"
    // are one name; a number from 0 to 65535; or a string like "#12", which turns into that
    // number.
    Name resource_name() {
        Name n;
        Where w = cur().where;
        if (cur().kind == TokenKind::Ident || cur().kind == TokenKind::String) {
            n.is_number = false;
            n.name = upper(cur().text);
            ++pos_;
        } else {
            long long v = number();
            if (v < 0 || v > 0xFFFF) fail(cur().where, "resource number out of range");
            n.id = int(v);
        }
        if (!n.is_number && n.name.empty()) fail(cur().where, "empty resource name");
        if (!n.is_number && n.name[0] == '#') {
            // "#12" is the number 12
            std::string d = n.name.substr(1);
            // Only digits up to the end make a number: "#" alone and "#1a" stay names.
            if (!d.empty() &&
                std::all_of(d.begin(), d.end(), [](unsigned char c) { return std::isdigit(c); })) {
                long v = 0;
                // The limit is tested after each digit, so a long row of digits fails before v can
                // overflow.
                for (char c : d)
                    if ((v = v * 10 + (c - '0')) > 0xFFFF) fail(w, "resource number out of range");
                n = Name{true, int(v), ""};
            }
        }
        return n;
    }

    void skip_load_options() {
        static const std::set<std::string> kLoadOptions = {"PRELOAD",  "LOADONCALL",  "FIXED",
                                                           "MOVEABLE", "DISCARDABLE", "PURE",
                                                           "IMPURE",   "SHARED",      "NONSHARED"};
        // These words are accepted and dropped; nothing of them reaches the model.
        while (cur().kind == TokenKind::Ident && kLoadOptions.count(upper(cur().text)))
            ++pos_;
    }

    // ---- Statements
    void statement() {
        // Tested first because STRINGTABLE has no name before it; further down the word would be
        // read as the name of a resource.
        if (is_word("STRINGTABLE")) {
            ++pos_;
            skip_load_options();
            string_table();
            return;
        }
        if (is_punct(";")) {
            ++pos_;
            return;
        }
        Where w = cur().where;
        if (!(cur().kind == TokenKind::Ident || cur().kind == TokenKind::String || starts_number()))
            fail(w, "resource statement expected" + got());
        Resource r;
        r.name = resource_name();
        r.where = w;
        if (cur().kind != TokenKind::Ident)
            fail(cur().where, "resource type expected after the name" + got());
        std::string kind = upper(cur().text);
        ++pos_;
        if (kind == "DIALOG" || kind == "DIALOGEX") {
            r.type = ResourceType::Dialog;
            dialog(r.dialog);
        } else if (kind == "MENU") {
            r.type = ResourceType::Menu;
            skip_load_options();
            expect_open();
            menu_items(r.menu);
        } else if (kind == "ACCELERATORS") {
            r.type = ResourceType::Accelerators;
            skip_load_options();
            accelerators(r.accels);
        } else if (kind == "BITMAP" || kind == "ICON") {
            r.type = kind == "BITMAP" ? ResourceType::Bitmap : ResourceType::Icon;
            skip_load_options();
            image(r.image);
        } else {
            fail(w, "unknown resource type '" + kind + "'");
        }
        // Type and key together must be unique: 1 ICON and 1 BITMAP may both exist, while 1 ICON
        // and "#1" ICON clash.
        for (auto& o : script_.resources)
            if (o.type == r.type && o.name.key() == r.name.key())
                fail(w, "resource " + r.name.key() + " defined twice (first on line " +
                            std::to_string(o.where.line) + ")");
        script_.resources.push_back(std::move(r));
    }

    // Fills the one map shared by all STRINGTABLE blocks, so an id repeated in a later block is
    // refused too. The comma after an id may be left out, and an empty block is accepted.
    void string_table() {
        expect_open();
        while (!is_close()) {
            if (cur().kind == TokenKind::End) fail(cur().where, "STRINGTABLE not closed");
            Where w = cur().where;
            long long id = number();
            // Tested while the value is still a long long; the casts to int below rely on this
            // range.
            if (id < 0 || id > 0xFFFF) fail(w, "string number out of range");
            optional_comma();
            std::string s = string_literal();
            auto old = script_.strings.find(int(id));
            if (old != script_.strings.end())
                fail(w, "string " + std::to_string(id) + " defined twice (first on line " +
                            std::to_string(old->second.where.line) + ")");
            if (s.size() > 0xFFFF) fail(w, "string too long");
            script_.strings[int(id)] = {s, w};
        }
        ++pos_;
    }

    void image(Image& img) {
        Where w = cur().where;
        // The string holds code page 1252 bytes; the host names files in UTF-8.
        std::string file;
        if (!cp1252_to_utf8(string_literal(), file))
            fail(w, "image file name has a byte without a character");
        // A name starting with '/' is used as it is; any other is taken relative to base_dir_.
        std::string path = file[0] == '/' ? file : base_dir_ + "/" + file;
        std::string err;
        if (!read_png(path, img, err)) fail(w, err);
        // Added after the read, so this method lists only images that were loaded.
        dependencies_.push_back(path);
    }

    // Reads the rectangle, then option lines in any order until a token that starts none of them,
    // then the block of controls. A repeated CAPTION, CLASS, MENU or FONT replaces the earlier
    // one, while the bits of repeated STYLE lines add up.
    void dialog(Dialog& d) {
        skip_load_options();
        d.x = int(number());
        need_comma();
        d.y = int(number());
        need_comma();
        d.cx = int(number());
        need_comma();
        d.cy = int(number());
        bool have_style = false;
        unsigned long set = 0, clear = 0;
        for (;;) {
            if (is_word("STYLE")) {
                ++pos_;
                style(set, clear);
                have_style = true;
            } else if (is_word("EXSTYLE")) {
                ++pos_;
                // The NOT bits of this line are applied at once, so they also remove bits set by
                // an earlier EXSTYLE line but do not affect a later one.
                unsigned long c = 0;
                style(d.ex_style, c);
                d.ex_style &= ~c;
            } else if (is_word("CAPTION")) {
                ++pos_;
                d.caption = string_literal();
            } else if (is_word("CLASS")) {
                ++pos_;
                d.cls = class_name();
            } else if (is_word("MENU")) {
                ++pos_;
                d.menu = resource_name().key();
            } else if (is_word("FONT")) {
                ++pos_;
                d.font_size = int(number());
                need_comma();
                d.font = string_literal();
            } else {
                break;
            }
        }
        // A STYLE line replaces the default instead of adding to it, and have_style tells STYLE 0
        // from no STYLE at all.
        d.style = have_style ? set : kDialogDefault;
        if (!d.caption.empty()) d.style |= WS_CAPTION;
        if (!d.font.empty()) d.style |= DS_SETFONT;
        // Comes last so that NOT beats the bits implied by other lines: with CAPTION "A" and no
        // FONT, STYLE WS_POPUP | NOT WS_CAPTION ends as WS_POPUP alone.
        d.style &= ~clear;
        expect_open();
        while (!is_close()) {
            // control() would fail on the End token as well, but its message would speak of a
            // missing control, not of the open block.
            if (cur().kind == TokenKind::End) fail(cur().where, "dialog not closed");
            control(d);
        }
        ++pos_;
    }

    void position(Control& c) {
        c.x = int(number());
        need_comma();
        c.y = int(number());
        need_comma();
        c.cx = int(number());
        need_comma();
        c.cy = int(number());
    }

    // ", exstyle" after a control's style, where the statement allows it.
    void optional_ex_style(Control& c) {
        if (!is_punct(",")) return;
        ++pos_;
        // c.ex_style starts at 0, so there are no default bits for a NOT to take away.
        unsigned long ignored = 0;
        style(c.ex_style, ignored);
    }

    // Reads one control in one of three shapes: CONTROL spells out its class and style, ICON may
    // omit its size, and the other words are looked up in kShortForms. Each branch fills c and the
    // masks it needs, and the masks meet in one formula at the end.
    void control(Dialog& d) {
        Where w = cur().where;
        if (cur().kind != TokenKind::Ident) fail(w, "control statement expected" + got());
        std::string word = upper(cur().text);
        ++pos_;
        Control c;
        unsigned long set = 0, clear = 0;
        unsigned long defaults = 0;
        if (word == "CONTROL") {
            c.text = text_or_name();
            need_comma();
            c.id = int(number());
            need_comma();
            c.cls = class_name();
            need_comma();
            style(set, clear);
            need_comma();
            position(c);
            optional_ex_style(c);
        } else if (word == "ICON") {
            c.cls = "STATIC";
            defaults = SS_ICON;
            c.text = text_or_name();
            need_comma();
            c.id = int(number());
            need_comma();
            c.x = int(number());
            need_comma();
            c.y = int(number());
            // Width and height come together or not at all; left out, both stay 0. A style can
            // only follow a size.
            if (is_punct(",")) {
                ++pos_;
                c.cx = int(number());
                need_comma();
                c.cy = int(number());
                if (is_punct(",")) {
                    ++pos_;
                    style(set, clear);
                }
            }
        } else {
            const ShortForm* f = nullptr;
            for (auto& s : kShortForms)
                if (word == s.word) f = &s;
            if (!f) fail(w, "unknown control '" + word + "'");
            c.cls = f->cls;
            defaults = f->style;
            if (f->has_text) {
                c.text = text_or_name();
                need_comma();
            }
            c.id = int(number());
            need_comma();
            position(c);
            // The two styles are told apart by position, so an extended style can only be given
            // after a normal one.
            if (is_punct(",")) {
                ++pos_;
                style(set, clear);
                optional_ex_style(c);
            }
        }
        // NOT is applied after the defaults, so it can switch them off: an LTEXT with NOT WS_GROUP
        // ends as WS_CHILD | WS_VISIBLE | SS_LEFT.
        c.style = (kChildVisible | defaults | set) & ~clear;
        d.controls.push_back(c);
    }

    // The caller has consumed the opening brace, and this method consumes the closing one. A POPUP
    // calls it again for its children, so each level of nesting ends at its own close.
    void menu_items(std::vector<MenuItem>& items) {
        while (!is_close()) {
            if (cur().kind == TokenKind::End) fail(cur().where, "menu not closed");
            Where w = cur().where;
            MenuItem m;
            if (is_word("POPUP")) {
                ++pos_;
                m.text = string_literal();
                m.flags = MF_POPUP;
                menu_options(m.flags);
                expect_open();
                menu_items(m.children);
            } else if (is_word("MENUITEM")) {
                ++pos_;
                if (is_word("SEPARATOR")) {
                    ++pos_;
                    // A separator keeps id 0 and an empty text, and no option words are read after
                    // it.
                    m.flags = MF_SEPARATOR;
                } else {
                    m.text = string_literal();
                    need_comma();
                    long long id = number();
                    if (id < 0 || id > 0xFFFF) fail(w, "command number out of range");
                    m.id = int(id);
                    menu_options(m.flags);
                }
            } else {
                fail(w, "POPUP or MENUITEM expected" + got());
            }
            items.push_back(std::move(m));
        }
        ++pos_;
    }

    void menu_options(int& flags) {
        for (;;) {
            // Commas are skipped one at a time, so options may be separated by one, several or
            // none.
            if (is_punct(",")) {
                ++pos_;
                continue;
            }
            int f = option(std::begin(kMenuOptions), std::end(kMenuOptions));
            if (!f) return;
            flags |= f;
        }
    }

    // The key of an accelerator line: "a", "^C" or a number; text says whether it was a string.
    int accelerator_key(bool& text) {
        Where w = cur().where;
        text = cur().kind == TokenKind::String;
        if (!text) return int(number());
        std::string key = string_literal();
        // "^C" and "^c" both give 'C' - '@' = 3, and the accepted range '@' to '_' maps to 0 to
        // 31. A lone "^" has size 1 and is an ordinary key.
        if (key.size() == 2 && key[0] == '^') {
            char k = key[1];
            if (k >= 'a' && k <= 'z') k = char(k - 'a' + 'A');
            if (k < '@' || k > '_') fail(w, "bad control key \"" + key + "\"");
            return k - '@';
        }
        if (key.size() != 1) fail(w, "accelerator key must be one character or ^X");
        // The cast keeps upper bytes positive: 0xE9 gives 233, not a negative key.
        return (unsigned char)key[0];
    }

    // Reads entries of key, command and option words. An entry has no closing mark: its options
    // end at the first token that is neither a comma nor an option word, normally the next key or
    // the close of the block.
    void accelerators(std::vector<Accel>& out) {
        expect_open();
        while (!is_close()) {
            if (cur().kind == TokenKind::End) fail(cur().where, "ACCELERATORS not closed");
            Where w = cur().where;
            Accel a;
            bool text = false;
            a.key = accelerator_key(text);
            need_comma();
            a.cmd = int(number());
            bool virt = false, ascii = false;
            for (;;) {
                if (is_punct(",")) {
                    ++pos_;
                    continue;
                }
                if (is_word("VIRTKEY")) {
                    virt = true;
                    ++pos_;
                } else if (is_word("ASCII")) {
                    ascii = true;
                    ++pos_;
                } else if (int f = option(std::begin(kAccelOptions), std::end(kAccelOptions))) {
                    a.flags |= f;
                } else {
                    break;
                }
            }
            if (virt && ascii) fail(w, "accelerator both VIRTKEY and ASCII");
            if (virt) {
                a.flags |= FVIRTKEY;
                // Applies only to a key given as text: "x" is 120 and becomes 88, while a number
                // such as 97 is taken as the key code itself and stays.
                if (text && a.key >= 'a' && a.key <= 'z') a.key -= 32; // a letter names its key: 'X'
            } else if (a.flags & (FSHIFT | FCONTROL)) {
                // ALT and NOINVERT are not part of this test and may stand without VIRTKEY.
                fail(w, "SHIFT and CONTROL need VIRTKEY");
            }
            out.push_back(a);
        }
        ++pos_;
    }

    std::vector<Token> tokens_;
    // Index of the token to read next. It never passes the End token, because the methods step
    // only over tokens they have recognised as something else.
    size_t pos_ = 0;
    std::string base_dir_;
    std::vector<std::string>& dependencies_;
    Script script_;
};

} // namespace

Script parse_script(std::vector<Token> tokens, const std::string& base_dir,
                    std::vector<std::string>& dependencies) {
    // The caller's list needs no End token of its own, since the constructor adds one.
    return Parser(std::move(tokens), base_dir, dependencies).parse();
}

} // namespace kv::rc
