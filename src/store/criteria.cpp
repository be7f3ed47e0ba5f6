/*
 * Parses find criteria into a tree of shared, immutable nodes and tests field values against it.
 * Parser turns the whole text into tokens first, then descends recursively: "or" binds loosest,
 * then "and", then "not", then either one "field operator value" term or a group in parentheses.
 * As it meets each name, fieldIndex fills the Criteria's field list, so a leaf's field number
 * indexes the values handed to matches() and matchesRaw(). Each leaf is prepared with ASCII
 * shortcuts for the raw paths, and the leaves are then listed in the order shape() numbers them,
 * which lets matchesComparison(k) find the leaf behind "test(k, field)". candidates() narrows the
 * rows through a word index before any of these runs.
 */
#include "store/criteria.h"

#include "store/database.h"
#include "store/storeerror.h"

#include <algorithm>

namespace store {

// ---------------------------------------------------------------- Like

namespace {

// Tests c against one bracket list. A ']' just after '[' or '[!' is a member, not the end. A range
// needs a character after '-' that is not ']', so in "[a-]" the '-' is a plain member. Example:
// "[!0-9]" with c 'x' leaves found false against negate true, so the result is true.
bool inList(QChar c, const QString& pat, qsizetype& i)
{
    // pat[i] is just after '['; on return i is just after ']'.
    bool negate = false;
    if (i < pat.size() && pat[i] == u'!') {
        negate = true;
        ++i;
    }
    bool found = false;
    bool first = true;
    while (i < pat.size() && (pat[i] != u']' || first)) {
        first = false;
        QChar lo = pat[i];
        QChar hi = lo;
        if (i + 2 < pat.size() && pat[i + 1] == u'-' && pat[i + 2] != u']') {
            hi = pat[i + 2];
            i += 3;
        } else {
            ++i;
        }
        if (lo <= c && c <= hi)
            found = true;
    }
    if (i < pat.size())
        ++i; // the closing ']'
    return found != negate;
}

// Matches iteratively with a single backtrack point: starP is the pattern position just after the
// last '*', and starS the text position that '*' was last tried against. On a mismatch the '*'
// swallows one more character and matching starts again from starP. Example: "a*c" on "abbc":
// after 'a', the '*' sets starP 2, starS 1; the two 'b's fail against 'c', moving si to 2, then 3,
// where 'c' meets 'c'.
bool likeFolded(const QString& s, const QString& p)
{
    qsizetype si = 0, pi = 0;
    qsizetype starP = -1, starS = 0;
    while (si < s.size()) {
        if (pi < p.size()) {
            const QChar pc = p[pi];
            if (pc == u'*') {
                starP = ++pi;
                starS = si;
                continue;
            }
            if (pc == u'?') {
                ++pi;
                ++si;
                continue;
            }
            // A '#' on a non-digit, like a list that rejects the character, falls through to the
            // backtrack below.
            if (pc == u'#') {
                if (s[si].isDigit()) {
                    ++pi;
                    ++si;
                    continue;
                }
            } else if (pc == u'[') {
                // j starts just past '['. A '[' with no ']' anywhere after it matches only a
                // literal '['.
                qsizetype j = pi + 1;
                if (p.indexOf(u']', j) >= 0 && inList(s[si], p, j)) {
                    pi = j;
                    ++si;
                    continue;
                }
                if (p.indexOf(u']', j) < 0 && s[si] == pc) { // an unclosed '[' is itself
                    ++pi;
                    ++si;
                    continue;
                }
            } else if (pc == s[si]) {
                ++pi;
                ++si;
                continue;
            }
        }
        if (starP < 0)
            return false;
        pi = starP;
        si = ++starS;
    }
    // The text is used up: only '*'s may be left in the pattern, each matching an empty run.
    while (pi < p.size() && p[pi] == u'*')
        ++pi;
    return pi == p.size();
}

// A text as Like compares it: without case and without accents, the way the
// entry order sorts, so "osterreich" finds "Österreich" and "cafe" "Café".
QString likeFold(const QString& s) { return foldedText(s); }

} // namespace

// Both sides are folded first, so list ranges and literal characters compare in folded form.
bool likeMatch(const QString& value, const QString& pattern) { return likeFolded(likeFold(value), likeFold(pattern)); }

// ---------------------------------------------------------------- tree

enum class Op { Eq, Ne, Lt, Gt, Le, Ge, Like, And, Or, Not };

// And and Or use left and right, Not only left; comparison leaves use field, literal and the
// prepared fields below. field indexes the Criteria's field list, not the columns passed to
// parse().
struct Criteria::Node {
    Op op;
    int field = -1;       // comparisons
    QVariant literal;     // comparisons
    bool numeric = false; // the literal was written as a number
    std::shared_ptr<const Node> left, right;
    // Prepared for the quick paths on raw values.
    QByteArray asciiLower;     // the literal, lower case, when it is plain ASCII
    bool likeContains = false; // Like '*text*' with no other pattern character
    bool likeExact = false;    // Like 'text' with no pattern character
};

namespace {

// Name covers bare words, bracketed names and the keywords and, or, not and like; only the parser
// tells them apart.
struct Token {
    enum Kind { Name, Text, Number, Oper, LParen, RParen, End } kind;
    QString text;
};

// Holds references to the source text, the allowed columns and the Criteria's field list, so it
// lives only within parse(). The constructor already throws StoreError when the text cannot be
// split into tokens.
class Parser {
public:
    Parser(const QString& text, const QStringList& columns, QStringList& fields)
        : m_src(text), m_columns(columns), m_fields(fields)
    {
        tokenize();
    }

    // m_tokens ends with End, so a size of 1 means the text held nothing but spaces. Tokens left
    // after a whole or-expression, such as a stray ')', are an error.
    std::shared_ptr<const Criteria::Node> parseAll()
    {
        if (m_tokens.size() == 1)
            fail(QStringLiteral("it is empty"));
        auto n = parseOr();
        if (peek().kind != Token::End)
            fail(QStringLiteral("\"%1\" is not expected there").arg(peek().text));
        return n;
    }

private:
    [[noreturn]] void fail(const QString& why) const
    {
        throw StoreError(QStringLiteral("The search criteria \"%1\" is not understood: %2.").arg(m_src, why));
    }

    void tokenize()
    {
        qsizetype i = 0;
        const QString& s = m_src;
        while (i < s.size()) {
            const QChar c = s[i];
            if (c.isSpace()) {
                ++i;
            } else if (c == u'\'' || c == u'"') {
                QString lit;
                ++i;
                bool closed = false;
                while (i < s.size()) {
                    // Inside a quoted text a doubled quote stands for one: 'O''Brien' gives
                    // O'Brien.
                    if (s[i] == c) {
                        if (i + 1 < s.size() && s[i + 1] == c) {
                            lit += c;
                            i += 2;
                            continue;
                        }
                        closed = true;
                        ++i;
                        break;
                    }
                    lit += s[i++];
                }
                if (!closed)
                    fail(QStringLiteral("a quoted text is not closed"));
                m_tokens.push_back({Token::Text, lit});
            } else if (c == u'[') {
                const qsizetype end = s.indexOf(u']', i);
                if (end < 0)
                    fail(QStringLiteral("a [ is not closed"));
                m_tokens.push_back({Token::Name, s.mid(i + 1, end - i - 1)});
                i = end + 1;
            } else if (c.isDigit() || ((c == u'-' || c == u'.') && i + 1 < s.size() && s[i + 1].isDigit())) {
                qsizetype j = i + 1;
                while (j < s.size() && (s[j].isDigit() || s[j] == u'.'))
                    ++j;
                m_tokens.push_back({Token::Number, s.mid(i, j - i)});
                i = j;
            } else if (c.isLetter() || c == u'_') {
                qsizetype j = i + 1;
                while (j < s.size() && (s[j].isLetterOrNumber() || s[j] == u'_'))
                    ++j;
                m_tokens.push_back({Token::Name, s.mid(i, j - i)});
                i = j;
            } else if (c == u'(') {
                m_tokens.push_back({Token::LParen, QStringLiteral("(")});
                ++i;
            } else if (c == u')') {
                m_tokens.push_back({Token::RParen, QStringLiteral(")")});
                ++i;
            } else if (c == u'=' || c == u'<' || c == u'>') {
                QString op(c);
                if (i + 1 < s.size() && (s[i + 1] == u'=' || (c == u'<' && s[i + 1] == u'>'))) {
                    op += s[i + 1];
                    ++i;
                }
                ++i;
                m_tokens.push_back({Token::Oper, op});
            } else {
                fail(QStringLiteral("the character \"%1\" is not expected").arg(c));
            }
        }
        // The parser fails each time it consumes End, so m_pos never runs past this token.
        m_tokens.push_back({Token::End, QStringLiteral("the end")});
    }

    const Token& peek() const { return m_tokens[m_pos]; }
    const Token& next() { return m_tokens[m_pos++]; }
    bool isWord(const char* w) const
    {
        return peek().kind == Token::Name && peek().text.compare(QLatin1String(w), Qt::CaseInsensitive) == 0;
    }

    // Left-associative: "a or b or c" builds Or(Or(a, b), c). "and" binds tighter, so "A = 1 or B
    // = 2 and C = 3" gives Or(A = 1, And(B = 2, C = 3)).
    std::shared_ptr<const Criteria::Node> parseOr()
    {
        auto left = parseAnd();
        while (isWord("or")) {
            next();
            auto n = std::make_shared<Criteria::Node>();
            n->op = Op::Or;
            n->left = left;
            n->right = parseAnd();
            left = n;
        }
        return left;
    }

    std::shared_ptr<const Criteria::Node> parseAnd()
    {
        auto left = parseNot();
        while (isWord("and")) {
            next();
            auto n = std::make_shared<Criteria::Node>();
            n->op = Op::And;
            n->left = left;
            n->right = parseNot();
            left = n;
        }
        return left;
    }

    // Each pending "not", like each term being parsed, counts one in m_depth, so more than 200
    // nested nots or parentheses throw instead of exhausting the stack; the guard lowers the count
    // on both return and throw.
    std::shared_ptr<const Criteria::Node> parseNot()
    {
        if (isWord("not")) {
            if (++m_depth > 200)
                fail(QStringLiteral("it is nested too deeply"));
            struct DepthGuard {
                int& d;
                ~DepthGuard() { --d; }
            } guard{m_depth};
            next();
            auto n = std::make_shared<Criteria::Node>();
            n->op = Op::Not;
            n->left = parseNot();
            return n;
        }
        return parseTerm();
    }

    std::shared_ptr<const Criteria::Node> parseTerm()
    {
        if (++m_depth > 200)
            fail(QStringLiteral("it is nested too deeply"));
        struct DepthGuard {
            int& d;
            ~DepthGuard() { --d; }
        } guard{m_depth};
        if (peek().kind == Token::LParen) {
            next();
            auto n = parseOr();
            if (peek().kind != Token::RParen)
                fail(QStringLiteral("a ( is not closed"));
            next();
            return n;
        }
        const Token field = next();
        if (field.kind != Token::Name)
            fail(QStringLiteral("a field name is expected where \"%1\" stands").arg(field.text));
        auto n = std::make_shared<Criteria::Node>();
        n->field = fieldIndex(field.text);
        const Token op = next();
        if (op.kind == Token::Oper) {
            static const std::pair<const char*, Op> ops[] = {{"=", Op::Eq}, {"<>", Op::Ne}, {"<", Op::Lt},
                                                             {">", Op::Gt}, {"<=", Op::Le}, {">=", Op::Ge}};
            // Looks the token up among the six comparison operators.
            for (const auto& [t, o] : ops)
                if (op.text == QLatin1String(t))
                    n->op = o;
        } else if (op.kind == Token::Name && op.text.compare(QLatin1String("like"), Qt::CaseInsensitive) == 0) {
            n->op = Op::Like;
        } else {
            fail(QStringLiteral("an operator is expected after \"%1\"").arg(field.text));
        }
        // Only a quoted text or a number may follow the operator; a bare word, a field name among
        // them, is rejected.
        const Token value = next();
        if (value.kind == Token::Text) {
            n->literal = value.text;
        } else if (value.kind == Token::Number) {
            bool ok = false;
            const double d = value.text.toDouble(&ok);
            if (!ok)
                fail(QStringLiteral("\"%1\" is not a number").arg(value.text));
            n->literal = d;
            n->numeric = true;
        } else {
            fail(QStringLiteral("a value is expected after \"%1 %2\"").arg(field.text, op.text));
        }
        prepare(*n);
        return n;
    }

    // Prepares the quick paths of evalComparisonRaw; number literals get none. A Like pattern
    // qualifies only as plain text ('gold', likeExact) or as plain text with one '*' at each end
    // ('*gold*', likeContains), and the stars are then dropped. asciiLower is set only when every
    // character left is below 0x80: Eq 'Gold' gives "gold", Like 'g*ld' gives nothing.
    static void prepare(Criteria::Node& n)
    {
        if (n.numeric)
            return;
        QString lit = n.literal.toString();
        if (n.op == Op::Like) {
            const bool wrapped = lit.size() >= 2 && lit.startsWith(u'*') && lit.endsWith(u'*');
            const QString inner = wrapped ? lit.mid(1, lit.size() - 2) : lit;
            const auto special = [](QChar c) { return c == u'*' || c == u'?' || c == u'#' || c == u'['; };
            if (std::any_of(inner.begin(), inner.end(), special))
                return;
            n.likeContains = wrapped;
            n.likeExact = !wrapped;
            lit = inner;
        }
        for (QChar c : lit)
            if (c.unicode() >= 0x80)
                return;
        n.asciiLower = lit.toLatin1().toLower();
    }

    // Returns the field's position in m_fields, adding the column's own spelling the first time it
    // is named, so "metal" and "Metal" share one slot. Throws when no column matches.
    int fieldIndex(const QString& name)
    {
        for (const QString& c : m_columns) {
            if (c.compare(name, Qt::CaseInsensitive) == 0) {
                qsizetype idx = m_fields.indexOf(c);
                if (idx < 0) {
                    m_fields << c;
                    idx = m_fields.size() - 1;
                }
                return int(idx);
            }
        }
        fail(QStringLiteral("there is no field \"%1\"").arg(name));
    }

    const QString& m_src;
    const QStringList& m_columns;
    QStringList& m_fields;
    std::vector<Token> m_tokens;
    size_t m_pos = 0;
    int m_depth = 0;
};

bool isNumber(const QVariant& v)
{
    const int t = v.typeId();
    return t == QMetaType::LongLong || t == QMetaType::Int || t == QMetaType::Double;
}

// Walks the and, or and not of a criteria; comparison decides each leaf.
template <class Comparison> bool evalTree(const Criteria::Node& n, const Comparison& comparison)
{
    switch (n.op) {
    case Op::And:
        return evalTree(*n.left, comparison) && evalTree(*n.right, comparison);
    case Op::Or:
        return evalTree(*n.left, comparison) || evalTree(*n.right, comparison);
    case Op::Not:
        return !evalTree(*n.left, comparison);
    default:
        return comparison(n);
    }
}

// Numeric values compare as doubles; a text literal that does not convert makes every operator
// false, "<>" included. Text values compare with the literal ignoring case only (accents count
// here, unlike Like), and a number literal is first written as text with 17 significant digits:
// text "5" equals the literal 5, written back as "5".
bool evalComparison(const Criteria::Node& n, const QVariantList& values)
{
    const QVariant& v = values.at(n.field);
    if (v.isNull())
        return false; // an empty field meets no condition
    if (n.op == Op::Like)
        return likeMatch(v.toString(), n.literal.toString());
    int cmp = 0;
    if (isNumber(v)) {
        bool ok = false;
        const double lit = n.literal.toDouble(&ok);
        if (!ok)
            return false;
        const double d = v.toDouble();
        cmp = d < lit ? -1 : (d > lit ? 1 : 0);
    } else {
        QString lit = n.literal.toString();
        if (n.numeric)
            lit = QString::number(n.literal.toDouble(), 'g', 17);
        cmp = v.toString().compare(lit, Qt::CaseInsensitive);
    }
    switch (n.op) {
    case Op::Eq:
        return cmp == 0;
    case Op::Ne:
        return cmp != 0;
    case Op::Lt:
        return cmp < 0;
    case Op::Gt:
        return cmp > 0;
    case Op::Le:
        return cmp <= 0;
    case Op::Ge:
        return cmp >= 0;
    default:
        return false;
    }
}

inline unsigned char lowerAscii(unsigned char c) { return (c >= 'A' && c <= 'Z') ? c + 32 : c; }

bool hasHighBytes(const char* s, int n)
{
    for (int i = 0; i < n; ++i)
        if (static_cast<unsigned char>(s[i]) & 0x80)
            return true;
    return false;
}

// A straightforward search that lowers each text byte as it reads; the needle is already lower
// case. An empty needle is found in any text.
bool containsAscii(const char* s, int n, const QByteArray& needle)
{
    const int m = int(needle.size());
    if (m == 0)
        return true;
    const unsigned char first = static_cast<unsigned char>(needle[0]);
    for (int i = 0; i + m <= n; ++i) {
        if (lowerAscii(static_cast<unsigned char>(s[i])) != first)
            continue;
        int k = 1;
        while (k < m && lowerAscii(static_cast<unsigned char>(s[i + k])) == static_cast<unsigned char>(needle[k]))
            ++k;
        if (k == m)
            return true;
    }
    return false;
}

bool equalsAscii(const char* s, int n, const QByteArray& lit)
{
    if (n != lit.size())
        return false;
    for (int i = 0; i < n; ++i)
        if (lowerAscii(static_cast<unsigned char>(s[i])) != static_cast<unsigned char>(lit[i]))
            return false;
    return true;
}

// Decodes text from UTF-8 only here, when the quick path could not decide.
QVariant toVariant(const Criteria::Raw& r)
{
    switch (r.type) {
    case Criteria::Raw::Integer:
        return QVariant(qlonglong(r.integer));
    case Criteria::Raw::Real:
        return QVariant(r.real);
    case Criteria::Raw::Text:
        return QVariant(QString::fromUtf8(r.text, r.size));
    case Criteria::Raw::Null:
        break;
    }
    return {};
}

// For Eq and plain Like patterns with an ASCII literal, compares the bytes first. A hit is final;
// a miss is final only when the text is all ASCII, since under Like a letter such as 'é' folds to
// 'e'. Everything else goes through evalComparison.
bool evalComparisonRaw(const Criteria::Node& n, const Criteria::Raw& v)
{
    if (v.type == Criteria::Raw::Null)
        return false;
    if (v.type == Criteria::Raw::Text && !n.asciiLower.isNull() && (n.op == Op::Like || n.op == Op::Eq)) {
        const bool exact = n.op == Op::Eq || n.likeExact;
        if (exact ? equalsAscii(v.text, v.size, n.asciiLower) : containsAscii(v.text, v.size, n.asciiLower))
            return true;
        // Letters outside ASCII can fold into ASCII ones: only those texts
        // need the full comparison.
        if (!hasHighBytes(v.text, v.size))
            return false;
    }
    // evalComparison reads values.at(n.field), so the one value is placed at that index behind
    // nulls: for field 3, four entries are built.
    QVariantList one;
    one.reserve(n.field + 1);
    for (int i = 0; i < n.field; ++i)
        one << QVariant();
    one << toVariant(v);
    return evalComparison(n, one);
}

// Lists leaves depth-first, left before right, the same order in which shape() numbers them, so
// m_comparisons[k] is the leaf of test(k, ...).
void collectComparisons(const Criteria::Node& n, std::vector<const Criteria::Node*>& out)
{
    if (n.op == Op::And || n.op == Op::Or) {
        collectComparisons(*n.left, out);
        collectComparisons(*n.right, out);
    } else if (n.op == Op::Not) {
        collectComparisons(*n.left, out);
    } else {
        out.push_back(&n);
    }
}

// Each And, Or and Not gets its own parentheses, so the SQL keeps the tree's grouping whatever its
// own precedence. Example with test "t": "A = 1 or not B Like 'x'" gives "(t(0, qA) OR (NOT t(1,
// qB)))", where qA is quote("A").
void shape(const Criteria::Node& n, const QStringList& fields, const QString& test,
           const std::function<QString(const QString&)>& quote, int& k, QString& out)
{
    switch (n.op) {
    case Op::And:
    case Op::Or:
        out += u'(';
        shape(*n.left, fields, test, quote, k, out);
        out += n.op == Op::And ? u" AND " : u" OR ";
        shape(*n.right, fields, test, quote, k, out);
        out += u')';
        return;
    case Op::Not:
        out += u"(NOT ";
        shape(*n.left, fields, test, quote, k, out);
        out += u')';
        return;
    default:
        out += test + u'(' + QString::number(k++) + u", " + quote(fields.at(n.field)) + u')';
    }
}

} // namespace

// values is indexed by field number, so it holds one Raw for each entry of fields(), in that
// order.
bool Criteria::matchesRaw(const Raw* values) const
{
    return m_root && evalTree(*m_root, [values](const Node& n) { return evalComparisonRaw(n, values[n.field]); });
}

QString Criteria::conditionShape(const QString& test, const std::function<QString(const QString&)>& quote) const
{
    // With no tree the condition is "0", which no row meets.
    if (!m_root)
        return QStringLiteral("0");
    QString out;
    int k = 0;
    shape(*m_root, m_fields, test, quote, k, out);
    return out;
}

bool Criteria::matchesComparison(int k, const Raw& value) const
{
    // A k outside the listed leaves gives false instead of reading past m_comparisons.
    return k >= 0 && size_t(k) < m_comparisons.size() && evalComparisonRaw(*m_comparisons[size_t(k)], value);
}

QString Criteria::likeWord(const QString& pattern)
{
    // Every plain letter of the pattern must be met in the text, in a row, so
    // each run of letters and digits among them lies inside one word of the
    // text. After a '[' the letters may belong to a list: nothing from there
    // on is taken.
    const QString folded = likeFold(pattern);
    // Ties keep the first run, because only a strictly longer run replaces best: "*gold ring*"
    // folds to "gold ring" and yields "gold".
    QString best, run;
    for (QChar c : folded) {
        if (c == u'[')
            break;
        if (c.isLetterOrNumber()) {
            run += c;
            continue;
        }
        if (run.size() > best.size())
            best = run;
        run.clear();
    }
    if (run.size() > best.size())
        best = run;
    return best;
}

namespace {

// An And narrows with whichever sides can: both give their intersection, one gives that side
// alone, as the other side can only drop rows. An Or needs both sides, because a side that cannot
// be narrowed may match any row, so the right side is not asked once the left has failed. Not and
// the other comparisons give nothing.
std::optional<KeySet>
narrow(const Criteria::Node& n, const QStringList& fields,
       const std::function<std::optional<KeySet>(const QString& field, const QString& word)>& rowsWith)
{
    switch (n.op) {
    case Op::And: {
        std::optional<KeySet> l = narrow(*n.left, fields, rowsWith);
        std::optional<KeySet> r = narrow(*n.right, fields, rowsWith);
        if (l && r)
            l->intersect(*r);
        return l ? l : r;
    }
    case Op::Or: {
        std::optional<KeySet> l = narrow(*n.left, fields, rowsWith);
        if (!l)
            return std::nullopt;
        std::optional<KeySet> r = narrow(*n.right, fields, rowsWith);
        if (!r)
            return std::nullopt;
        l->unite(*r);
        return l;
    }
    case Op::Like: {
        if (n.numeric)
            return std::nullopt;
        const QString word = Criteria::likeWord(n.literal.toString());
        if (word.isEmpty())
            return std::nullopt;
        return rowsWith(fields.at(n.field), word);
    }
    default:
        return std::nullopt;
    }
}

} // namespace

std::optional<KeySet> Criteria::candidates(
    const std::function<std::optional<KeySet>(const QString& field, const QString& word)>& rowsWith) const
{
    if (!m_root)
        return std::nullopt;
    return narrow(*m_root, m_fields, rowsWith);
}

// Only when the whole criteria is one '=' with a number literal: "ID = 17" gives ("ID", 17), while
// "ID = '17'" or any and, or, not gives nothing.
std::optional<std::pair<QString, double>> Criteria::singleNumberEquality() const
{
    if (!m_root || m_root->op != Op::Eq || !m_root->numeric)
        return std::nullopt;
    return std::make_pair(m_fields.at(m_root->field), m_root->literal.toDouble());
}

// The parser writes field names straight into c.m_fields as it meets them. The leaves gathered
// afterwards are plain pointers into nodes that m_root keeps alive; copies of a Criteria share
// those const nodes, so the pointers stay valid in each copy.
Criteria Criteria::parse(const QString& text, const QStringList& columns)
{
    Criteria c;
    c.m_text = text;
    Parser p(text, columns, c.m_fields);
    c.m_root = p.parseAll();
    if (c.m_root)
        collectComparisons(*c.m_root, c.m_comparisons);
    return c;
}

// values follows fields(): values[i] holds the value of fields()[i].
bool Criteria::matches(const QVariantList& values) const
{
    return m_root && evalTree(*m_root, [&values](const Node& n) { return evalComparison(n, values); });
}

} // namespace store
