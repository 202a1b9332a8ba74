// Precedence climbing over the token list.
#include "expression.h"

#include <map>
#include <string>

namespace kv::rc {
namespace {

// Computes a constant expression by precedence climbing, in long long and straight from the token
// list, without building a tree. evaluate() wraps the caller's list and cursor in a short-lived
// Expression; parse() starts binary() at level 0, binary() gets operands from unary() and folds
// them through apply(), and unary() goes back to binary() for parentheses. The cursor is the
// caller's own variable, so after a successful call it stands on the first token that is not part
// of the expression.
class Expression {
  public:
    Expression(const std::vector<Token>& tokens, size_t& pos) : tokens_(tokens), pos_(pos) {}
    long long parse() { return binary(0); }

  private:
    // No bounds check: the closing End token is never stepped over, since pos_ moves only past
    // punctuation and numbers.
    const Token& cur() const { return tokens_[pos_]; }
    bool is(const char* s) const { return cur().kind == TokenKind::Punct && cur().text == s; }

    static int precedence(const std::string& op) {
        static const std::map<std::string, int> kPrecedence = {
            {"||", 1}, {"&&", 2}, {"|", 3},  {"^", 4},  {"&", 5}, {"==", 6}, {"!=", 6}, {"<", 7},  {">", 7},
            {"<=", 7}, {">=", 7}, {"<<", 8}, {">>", 8}, {"+", 9}, {"-", 9},  {"*", 10}, {"/", 10}, {"%", 10}};
        auto it = kPrecedence.find(op);
        // -1 marks punctuation that is no binary operator, such as ',' or ')', and binary() stops
        // there without consuming it.
        return it == kPrecedence.end() ? -1 : it->second;
    }

    long long apply(const std::string& op, long long l, long long r) const {
        if (op == "|") return l | r;
        if (op == "&") return l & r;
        if (op == "^") return l ^ r;
        if (op == "+") return l + r;
        if (op == "-") return l - r;
        if (op == "*") return l * r;
        if (op == "/" || op == "%") {
            if (r == 0) fail(cur().where, "division by zero");
            return op == "/" ? l / r : l % r;
        }
        if (op == "<<") return l << r;
        if (op == ">>") return l >> r;
        if (op == "&&") return l && r;
        if (op == "||") return l || r;
        if (op == "==") return l == r;
        if (op == "!=") return l != r;
        if (op == "<") return l < r;
        if (op == ">") return l > r;
        if (op == "<=") return l <= r;
        return l >= r; // ">=", the last operator of the table
    }

    // Operators of at least min_precedence, left to right.
    long long binary(int min_precedence) {
        long long l = unary();
        for (;;) {
            if (cur().kind != TokenKind::Punct) return l;
            std::string op = cur().text;
            int p = precedence(op);
            if (p < 0 || p < min_precedence) return l;
            ++pos_;
            // The right side takes only tighter operators, which makes equal ones group to the
            // left: in 10 - 4 - 3 the inner call gets 10 as its minimum, returns 4 at the second
            // '-' (level 9), and the loop goes on with 6 - 3 = 3.
            long long r = binary(p + 1);
            l = apply(op, l, r);
        }
    }

    long long unary() {
        const Token& t = cur();
        if (t.kind == TokenKind::Punct) {
            if (t.text == "-") return ++pos_, -unary();
            if (t.text == "+") return ++pos_, unary();
            if (t.text == "~") return ++pos_, ~unary();
            if (t.text == "!") return ++pos_, !unary();
            if (t.text == "(") {
                ++pos_;
                long long v = binary(0);
                if (!is(")")) fail(cur().where, "')' expected");
                ++pos_;
                return v;
            }
        }
        if (t.kind == TokenKind::Number) return ++pos_, t.value;
        if (t.kind == TokenKind::Ident) fail(t.where, "unknown name '" + t.text + "' in a number");
        // No return follows, so fail() must not come back.
        fail(t.where, t.kind == TokenKind::End ? "number expected at end of input" : "number expected");
    }

    const std::vector<Token>& tokens_;
    size_t& pos_;
};

} // namespace

long long evaluate(const std::vector<Token>& tokens, size_t& pos) {
    return Expression(tokens, pos).parse();
}

} // namespace kv::rc
