#include "reports/formula.h"

#include "reports/reporterror.h"
#include "store/fields.h"
#include "store/schema.h"

#include <algorithm>
#include <vector>

namespace reports {

struct Formula::Node {
    enum Kind { Or, And, Not, In, Equal, NotEqual, Text, Field, Lower, Upper };
    Kind kind;
    QString text;   // a Text node's value
    int field = -1; // a Field node's index into fields()
    std::shared_ptr<const Node> a, b;
    // The tests an Or or an And joins, all at one level: a long chain of
    // "and" must not become a tree as deep as it is long, or reading,
    // evaluating and freeing it would run out of stack.
    std::vector<std::shared_ptr<const Node>> parts;

    bool isTest() const { return kind <= NotEqual; }
};

namespace {

using NodePtr = std::shared_ptr<const Formula::Node>;
using Node = Formula::Node;

// Brackets deeper than this are refused rather than risking the stack.
constexpr int kMaxDepth = 100;

struct Token {
    enum Kind { End, Text, Field, Word, Open, Close, Equal, NotEqual };
    Kind kind = End;
    QString text;
    int at = 0; // 1-based character position, for messages
};

[[noreturn]] void fail(const QString& what)
{
    throw ReportError(QStringLiteral("The selection formula cannot be read: %1.").arg(what));
}

QString at(int position) { return QStringLiteral(" at character %1").arg(position); }

class Lexer {
public:
    explicit Lexer(const QString& text) : m_s(text) {}

    Token next()
    {
        while (m_i < m_s.size() && m_s[m_i].isSpace())
            ++m_i;
        Token t;
        t.at = int(m_i) + 1;
        if (m_i >= m_s.size())
            return t;
        const QChar c = m_s[m_i];
        if (c == u'\'' || c == u'"')
            return quoted(t, c);
        if (c == u'{') {
            const qsizetype close = m_s.indexOf(u'}', m_i);
            if (close < 0)
                fail(QStringLiteral("the field that starts") + at(t.at) + QStringLiteral(" has no closing }"));
            t.kind = Token::Field;
            t.text = m_s.mid(m_i + 1, close - m_i - 1);
            m_i = close + 1;
            return t;
        }
        if (c.isLetter()) {
            const qsizetype start = m_i;
            while (m_i < m_s.size() && (m_s[m_i].isLetterOrNumber() || m_s[m_i] == u'_'))
                ++m_i;
            t.kind = Token::Word;
            t.text = m_s.mid(start, m_i - start);
            return t;
        }
        ++m_i;
        switch (c.unicode()) {
        case u'(':
            t.kind = Token::Open;
            return t;
        case u')':
            t.kind = Token::Close;
            return t;
        case u'=':
            t.kind = Token::Equal;
            return t;
        case u'<':
            if (m_i < m_s.size() && m_s[m_i] == u'>') {
                ++m_i;
                t.kind = Token::NotEqual;
                return t;
            }
            break;
        default:
            break;
        }
        fail(QStringLiteral("the sign \"%1\"").arg(c) + at(t.at) + QStringLiteral(" is not part of the language"));
    }

private:
    Token quoted(Token t, QChar quote)
    {
        ++m_i;
        QString value;
        for (;;) {
            if (m_i >= m_s.size())
                fail(QStringLiteral("the text that starts") + at(t.at) + QStringLiteral(" has no closing quote"));
            const QChar c = m_s[m_i++];
            if (c == quote) {
                if (m_i < m_s.size() && m_s[m_i] == quote) { // a doubled quote is one quote
                    value += quote;
                    ++m_i;
                    continue;
                }
                break;
            }
            value += c;
        }
        t.kind = Token::Text;
        t.text = value;
        return t;
    }

    const QString& m_s;
    qsizetype m_i = 0;
};

QString describe(const Token& t)
{
    switch (t.kind) {
    case Token::End:
        return QStringLiteral("the end of the formula");
    case Token::Text:
        return QStringLiteral("the text '%1'").arg(t.text);
    case Token::Field:
        return u'{' + t.text + u'}';
    case Token::Word:
        return u'"' + t.text + u'"';
    case Token::Open:
        return QStringLiteral("\"(\"");
    case Token::Close:
        return QStringLiteral("\")\"");
    case Token::Equal:
        return QStringLiteral("\"=\"");
    case Token::NotEqual:
        return QStringLiteral("\"<>\"");
    }
    return {};
}

bool isWord(const Token& t, const char* word)
{
    return t.kind == Token::Word && t.text.compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
}

class Parser {
public:
    explicit Parser(const QString& text) : m_lex(text) { advance(); }

    NodePtr formula()
    {
        NodePtr root = orTest();
        if (m_t.kind != Token::End)
            fail(QStringLiteral("%1").arg(describe(m_t)) + at(m_t.at) +
                 QStringLiteral(" follows a complete test; join tests with and or or"));
        return root;
    }

    QStringList fields;

private:
    void advance() { m_t = m_lex.next(); }

    static NodePtr make(Node::Kind kind, NodePtr a = {}, NodePtr b = {})
    {
        auto n = std::make_shared<Node>();
        n->kind = kind;
        n->a = std::move(a);
        n->b = std::move(b);
        return n;
    }

    void enter()
    {
        if (++m_depth > kMaxDepth)
            fail(QStringLiteral("it nests deeper than %1 levels").arg(kMaxDepth) + at(m_t.at));
    }

    NodePtr orTest()
    {
        enter();
        std::vector<NodePtr> parts{andTest()};
        while (isWord(m_t, "or")) {
            advance();
            parts.push_back(andTest());
        }
        --m_depth;
        return joined(Node::Or, std::move(parts));
    }

    NodePtr andTest()
    {
        std::vector<NodePtr> parts{notTest()};
        while (isWord(m_t, "and")) {
            advance();
            parts.push_back(notTest());
        }
        return joined(Node::And, std::move(parts));
    }

    static NodePtr joined(Node::Kind kind, std::vector<NodePtr> parts)
    {
        if (parts.size() == 1)
            return parts.front();
        auto n = std::make_shared<Node>();
        n->kind = kind;
        n->parts = std::move(parts);
        return n;
    }

    NodePtr notTest()
    {
        if (isWord(m_t, "not")) {
            enter();
            advance();
            NodePtr inner = make(Node::Not, notTest());
            --m_depth;
            return inner;
        }
        if (m_t.kind == Token::Open) {
            advance();
            NodePtr inner = orTest();
            if (m_t.kind != Token::Close)
                fail(QStringLiteral("\")\" is missing before %1").arg(describe(m_t)) + at(m_t.at));
            advance();
            return inner;
        }
        return comparison();
    }

    NodePtr comparison()
    {
        NodePtr left = textValue();
        Node::Kind kind;
        if (isWord(m_t, "in"))
            kind = Node::In;
        else if (m_t.kind == Token::Equal)
            kind = Node::Equal;
        else if (m_t.kind == Token::NotEqual)
            kind = Node::NotEqual;
        else
            fail(QStringLiteral("In, = or <> was expected where %1 stands").arg(describe(m_t)) + at(m_t.at));
        advance();
        return make(kind, left, textValue());
    }

    NodePtr textValue()
    {
        const Token t = m_t;
        switch (t.kind) {
        case Token::Text: {
            advance();
            auto n = std::make_shared<Node>();
            n->kind = Node::Text;
            n->text = t.text;
            return n;
        }
        case Token::Field: {
            advance();
            auto n = std::make_shared<Node>();
            n->kind = Node::Field;
            n->field = fieldIndex(t);
            return n;
        }
        case Token::Word:
            if (isWord(t, "lowercase") || isWord(t, "uppercase")) {
                enter();
                advance();
                if (m_t.kind != Token::Open)
                    fail(QStringLiteral("\"(\" must follow %1").arg(t.text) + at(m_t.at));
                advance();
                NodePtr inner = textValue();
                if (m_t.kind != Token::Close)
                    fail(QStringLiteral("\")\" is missing before %1").arg(describe(m_t)) + at(m_t.at));
                advance();
                --m_depth;
                return make(isWord(t, "lowercase") ? Node::Lower : Node::Upper, inner);
            }
            fail(QStringLiteral("the word \"%1\"").arg(t.text) + at(t.at) +
                 QStringLiteral(" is not part of the language"));
        default:
            break;
        }
        fail(QStringLiteral("a text, a field or lowercase(...) was expected where %1 stands").arg(describe(t)) +
             at(t.at));
    }

    int fieldIndex(const Token& t)
    {
        const qsizetype dot = t.text.indexOf(u'.');
        if (dot < 0)
            fail(QStringLiteral("the field {%1}").arg(t.text) + at(t.at) +
                 QStringLiteral(" must be written as {ferlo.%1}").arg(t.text));
        const QString table = t.text.left(dot);
        const QString name = collectionField(t.text.mid(dot + 1));
        if (table.compare(QLatin1String("ferlo"), Qt::CaseInsensitive) != 0 || name.isEmpty())
            fail(QStringLiteral("{%1}").arg(t.text) + at(t.at) + QStringLiteral(" is not a field of the collection"));
        const store::FieldDef* def = store::entryField(name.toStdString());
        if (def && def->type == store::FieldType::Object)
            fail(QStringLiteral("{%1}").arg(t.text) + at(t.at) + QStringLiteral(" holds an object, not a text"));
        qsizetype i = fields.indexOf(name);
        if (i < 0) {
            fields << name;
            i = fields.size() - 1;
        }
        return int(i);
    }

    Lexer m_lex;
    Token m_t;
    int m_depth = 0;
};

QString textOf(const Node& n, const QStringList& values)
{
    switch (n.kind) {
    case Node::Text:
        return n.text;
    case Node::Field:
        return values.value(n.field);
    case Node::Lower:
        return textOf(*n.a, values).toLower();
    case Node::Upper:
        return textOf(*n.a, values).toUpper();
    default:
        return {};
    }
}

bool test(const Node& n, const QStringList& values)
{
    switch (n.kind) {
    case Node::Or:
        return std::any_of(n.parts.begin(), n.parts.end(), [&](const NodePtr& p) { return test(*p, values); });
    case Node::And:
        return std::all_of(n.parts.begin(), n.parts.end(), [&](const NodePtr& p) { return test(*p, values); });
    case Node::Not:
        return !test(*n.a, values);
    case Node::In:
        return textOf(*n.b, values).contains(textOf(*n.a, values));
    case Node::Equal:
        return textOf(*n.a, values) == textOf(*n.b, values);
    case Node::NotEqual:
        return textOf(*n.a, values) != textOf(*n.b, values);
    default:
        return false;
    }
}

} // namespace

Formula::Formula() = default;

Formula Formula::parse(const QString& text)
{
    Formula f;
    if (text.trimmed().isEmpty())
        return f;
    Parser p(text);
    f.m_root = p.formula();
    f.m_fields = p.fields;
    return f;
}

bool Formula::matches(const QStringList& values) const { return !m_root || test(*m_root, values); }

SortField parseSortField(const QString& text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return {};
    const auto bad = [&] {
        return ReportError(QStringLiteral("The sort field \"%1\" cannot be read: write +{ferlo.Field} for ascending "
                                          "or -{ferlo.Field} for descending order.")
                               .arg(text));
    };
    if (t.size() < 4 || (t[0] != u'+' && t[0] != u'-') || t[1] != u'{' || !t.endsWith(u'}'))
        throw bad();
    const QString inner = t.mid(2, t.size() - 3);
    const qsizetype dot = inner.indexOf(u'.');
    if (dot < 0 || inner.left(dot).compare(QLatin1String("ferlo"), Qt::CaseInsensitive) != 0)
        throw bad();
    SortField s;
    s.field = collectionField(inner.mid(dot + 1));
    s.descending = t[0] == u'-';
    const store::FieldDef* def = s.field.isEmpty() ? nullptr : store::entryField(s.field.toStdString());
    if (!def)
        throw ReportError(QStringLiteral("The sort field \"%1\" names no field of the collection.").arg(text));
    if (def->type == store::FieldType::Object)
        throw ReportError(QStringLiteral("The sort field \"%1\" holds an object and cannot be sorted.").arg(text));
    return s;
}

QString collectionField(const QString& name)
{
    static const QStringList columns = store::ferloColumns();
    for (const QString& column : columns)
        if (column.compare(name, Qt::CaseInsensitive) == 0)
            return column;
    return {};
}

} // namespace reports
