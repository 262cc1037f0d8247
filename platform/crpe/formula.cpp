/*
 * Turns the text of a formula into a value in two steps. Formula::parse() runs the Parser, which
 * splits the text into tokens and stores a flat list of nodes that refer to one another by index;
 * evaluate() has the Evaluator walk those nodes against a FormulaContext, which supplies fields,
 * parameters, other formulas and variables. Errors in either step leave as FormulaError. Dates are
 * numbers throughout: days since 30 December 1899 with the time as the fraction. The functions
 * that read numbers, booleans and dates from text also serve parameters.
 */
#include "platform/crpe/formula.h"

#include "platform/crpe/crpe.h"
#include "platform/rtl/datetime.h"
#include "platform/rtl/hooks.h"
#include "platform/rtl/sysutils.h"

#include <QDateTime>
#include <QRegularExpression>
#include <cmath>

namespace crpe {

// A text is judged by its length alone, so "0" and "false" are true, while the number 0 and null
// are false.
bool Value::truthy() const
{
    switch (type) {
    case Null:
        return false;
    case String:
        return !str.isEmpty();
    default:
        return num != 0;
    }
}

double toDays(int y, int m, int d)
{
    return double(QDate(1899, 12, 30).daysTo(QDate(y, m, d)));
}

void fromDays(double days, int &y, int &m, int &d)
{
    const QDate q = QDate(1899, 12, 30).addDays(qint64(std::floor(days)));
    y = q.year();
    m = q.month();
    d = q.day();
}

namespace {

// A wall-clock time without a zone: in local time an hour the clocks skip would not exist, and
// every conversion would consult the time zone.
QDateTime toQDateTime(double days)
{
    const double whole = std::floor(days);
    const QDate d = QDate(1899, 12, 30).addDays(qint64(whole));
    // Rounded, since many times of day have no exact binary fraction: 08:20 is 0.34722..., and
    // cutting it off could show a second less. 0.75 gives 64800000, which is 18:00.
    const int ms = int(std::llround((days - whole) * 86400000.0));
    return QDateTime(d, QTime(0, 0).addMSecs(ms), Qt::UTC);
}

// A date-time in a format of Qt's letters. The value carries no zone, so a zone letter ("t",
// outside quotes) shows the local zone in force at that wall-clock time. The format is read
// whole ("AP" anywhere gives "h" its 12 hours), with a mark for the zone that is no letter and
// not in the format, replaced by the zone's name afterwards.
QString formatDateTime(double days, const QString &format)
{
    char16_t mark = 0xE000;
    while (format.contains(QChar(mark)) && mark < 0xF8FF)
        ++mark;
    QString f = format;
    bool quoted = false, zone = false;
    for (QChar &c : f) {
        if (c == QLatin1Char('\''))
            quoted = !quoted;
        else if (c == QLatin1Char('t') && !quoted) {
            c = QChar(mark);
            zone = true;
        }
    }
    QString out = toQDateTime(days).toString(f);
    if (zone)
        out.replace(QChar(mark), LocalZoneName(TDateTime(days)));
    return out;
}

QString formatNumber(double v, int decimals, bool thousands)
{
    const TFormatSettings &fs = FormatSettings;
    QString s = QString::number(std::fabs(v), 'f', std::max(decimals, 0));
    QString intPart = s, frac;
    const int dot = s.indexOf(QLatin1Char('.'));
    if (dot >= 0) {
        intPart = s.left(dot);
        frac = s.mid(dot + 1);
    }
    // Going from the right keeps the places still to come valid after each insertion: 1234567 is
    // split at 4 and then at 1. The loop stops above 0, so 123 gets no separator in front.
    if (thousands && !fs.ThousandSeparator.isNull())
        for (int i = int(intPart.size()) - 3; i > 0; i -= 3)
            intPart.insert(i, fs.ThousandSeparator);
    QString out = intPart;
    if (!frac.isEmpty())
        out += (fs.DecimalSeparator.isNull() ? QChar('.') : fs.DecimalSeparator) + frac;
    // The sign stays only if a digit other than 0 is left after rounding: -0.004 with two decimals
    // shows as zero without a minus, while -0.006 rounds to 0.01 and keeps it.
    const bool negative = v < 0 && out.contains(QRegularExpression(QStringLiteral("[1-9]")));
    return negative ? QLatin1Char('-') + out : out;
}

QString formatDate(double days, bool withTime)
{
    const QDateTime dt = toQDateTime(days);
    QString f = FormatSettings.ShortDateFormat;
    if (f.isEmpty())
        f = QStringLiteral("dd.MM.yyyy");
    QString s = FormatDateTime(f, TDateTime(days));
    if (withTime)
        s += QLatin1Char(' ') + dt.toString(QStringLiteral("HH:mm:ss"));
    return s;
}

} // namespace

// A negative count of decimals means two; the count and the grouping affect numbers only.
QString toText(const Value &v, int decimals, bool thousands)
{
    switch (v.type) {
    case Value::Null:
        return QString();
    case Value::String:
        return v.str;
    case Value::Bool:
        return v.num != 0 ? QStringLiteral("True") : QStringLiteral("False");
    case Value::Number:
        return formatNumber(v.num, decimals < 0 ? 2 : decimals, thousands);
    case Value::Date:
        return formatDate(v.num, false);
    case Value::DateTime:
        return formatDate(v.num, true);
    }
    return QString();
}

// Tries the year-first form before the rtl's own reading, so that form does not depend on the date
// settings: "2024-01-15 18:00" gives 45306.75. In the first form `withTime` says whether a time
// was written, midnight included; in the second, only whether the fraction is not zero. On false
// the outputs may already be partly set and must not be used.
bool parseDateText(const QString &text, double &days, bool &withTime)
{
    static const QRegularExpression re(QStringLiteral(
            R"(^\s*(\d{4})\s*[,\-./]\s*(\d{1,2})\s*[,\-./]\s*(\d{1,2})(?:[ T]+(\d{1,2}):(\d{1,2})(?::(\d{1,2}))?)?\s*$)"));
    const QRegularExpressionMatch m = re.match(text);
    if (m.hasMatch()) {
        const QDate d(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
        // A text of this shape with an impossible day, such as 2024-02-30, is refused at once and
        // not handed to the second reading.
        if (!d.isValid())
            return false;
        days = double(QDate(1899, 12, 30).daysTo(d));
        withTime = m.capturedLength(4) > 0;
        if (withTime) {
            const QTime t(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt());
            if (!t.isValid())
                return false;
            days += t.msecsSinceStartOfDay() / 86400000.0;
        }
        return true;
    }
    TDateTime dt;
    if (TryStrToDateTime(text, dt)) {
        days = dt.Val;
        withTime = days != std::floor(days);
        return true;
    }
    return false;
}

namespace {

// Takes a comma or a dot as the decimal mark and drops spaces and no-break spaces as grouping: "1
// 234,50" gives 1234.5. With both marks, "1,234.50" turns into "1.234.50" and fails.
bool parseNumberText(const QString &text, double &v)
{
    QString t = text.trimmed();
    t.remove(QLatin1Char(' '));
    t.remove(QChar(0xA0));
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    v = t.toDouble(&ok);
    return ok;
}

// On an unknown text `b` is left untouched, so the false that both callers start with stands.
bool parseBoolText(const QString &text, bool &b)
{
    const QString t = text.trimmed().toLower();
    if (t == "1" || t == "true" || t == "-1" || t == "t" || t == "tak") {
        b = true;
        return true;
    }
    if (t == "0" || t == "false" || t == "f" || t == "nie") {
        b = false;
        return true;
    }
    return false;
}

} // namespace

// Reports nothing about a bad text: an unreadable number such as "abc" becomes 0, an unknown
// boolean false, an unreadable date null. Whoever must tell a bad text from a real zero asks
// parameterValueFits() first.
Value parameterValue(int valueType, const QString &text, bool hasValue)
{
    if (!hasValue)
        return Value();
    switch (valueType) {
    case fvNumber:
    case fvCurrency:
    case fvInt8s:
    case fvInt8u:
    case fvInt16s:
    case fvInt16u:
    case fvInt32s:
    case fvInt32u: {
        double v = 0;
        parseNumberText(text, v);
        return Value::number(v);
    }
    case fvBoolean: {
        bool b = false;
        parseBoolText(text, b);
        return Value::boolean(b);
    }
    case fvDate:
    case fvDateTime:
    case fvTime: {
        double d = 0;
        bool t = false;
        if (!parseDateText(text, d, t))
            return Value();
        // A date parameter loses the time written with it; the other two types keep it, and count
        // as date-times even at midnight.
        return Value::date(valueType == fvDate ? std::floor(d) : d, valueType != fvDate);
    }
    default:
        return Value::string(text);
    }
}

// Runs the same readers as parameterValue(), so the two lists of types must stay in step. An empty
// text does not fit a number or a boolean, while types outside the lists take any text.
bool parameterValueFits(int valueType, const QString &text)
{
    switch (valueType) {
    case fvNumber:
    case fvCurrency:
    case fvInt8s:
    case fvInt8u:
    case fvInt16s:
    case fvInt16u:
    case fvInt32s:
    case fvInt32u: {
        double v = 0;
        return parseNumberText(text, v);
    }
    case fvBoolean: {
        bool b = false;
        return parseBoolText(text, b);
    }
    case fvDate:
    case fvDateTime:
    case fvTime: {
        double d = 0;
        bool t = false;
        return parseDateText(text, d, t);
    }
    default:
        return true;
    }
}

// ---- syntax tree ----

enum class NodeKind : uint8_t {
    Literal, Field, Previous, Param, FormulaRef, Variable, Call, Unary, Binary, If, Declare, Assign,
};

// The parts of a node are in `args`, as indexes into the same vector: condition, then and else for
// If; the operands for Unary and Binary; the start value, if written, for Declare. Parts are added
// before the node that holds them, so an index in `args` is lower than the node's own and no cycle
// can arise.
struct Node
{
    NodeKind kind = NodeKind::Literal;
    Value value;      // literals
    QString name;     // references, functions, variables, operators
    bool shared = false;
    std::vector<int> args;
};

namespace {

// `text` depends on the kind: for a date it is not the source but "t" when a time was written and
// empty otherwise; for a reference it is the trimmed inside of the braces. `pos` counts from 0 and
// points at the token's first character.
struct Token
{
    enum Kind { End, Number, String, Date, Ident, Ref, Op } kind = End;
    QString text;
    double num = 0;
    int pos = 0;
};

// Deeper than any report needs, and shallow enough for the stack of any thread that lays out.
constexpr int kMaxNesting = 200; // brackets, if, not and minus inside one another
constexpr int kMaxEvaluation = 500; // formula levels in one evaluation, references included
// References to formulas followed for one value: formulas that each refer to the next more than
// once multiply the work with every level, though none is deep.
constexpr int kMaxReferences = 100000;
// Characters of a text a formula builds: a few Replaces would otherwise make one no page can
// draw and no memory can hold.
constexpr qsizetype kMaxText = 65534;

// Recursive descent with one token read ahead. m_tok is the token under decision and m_pos already
// stands after it; a parsing method is entered with m_tok on its first token and leaves it on the
// first one it did not use.
class Parser
{
public:
    Parser(const QString &text, std::vector<Node> &nodes) : m_src(text), m_nodes(nodes) { next(); }

    // Stray semicolons are skipped, so ";;" and one at the end are allowed, but two statements
    // with none between them are an error. A text of nothing but spaces and comments gives an
    // empty list.
    std::vector<int> program()
    {
        std::vector<int> statements;
        while (m_tok.kind != Token::End) {
            if (isOp(";")) {
                next();
                continue;
            }
            statements.push_back(statement());
            if (m_tok.kind != Token::End && !isOp(";"))
                error(QStringLiteral("\";\" or the end expected"));
        }
        return statements;
    }

private:
    [[noreturn]] void error(const QString &what)
    {
        throw FormulaError(QStringLiteral("%1 at position %2").arg(what).arg(m_tok.pos + 1));
    }

    bool isOp(const char *op) const { return m_tok.kind == Token::Op && m_tok.text == QLatin1String(op); }
    bool isWord(const char *w) const
    {
        return m_tok.kind == Token::Ident && m_tok.text.compare(QLatin1String(w), Qt::CaseInsensitive) == 0;
    }

    void skipSpace()
    {
        // The loop runs again after a comment because a comment ends before its line feed, and
        // spaces or another comment may follow.
        for (;;) {
            while (m_pos < m_src.size() && m_src[m_pos].isSpace())
                ++m_pos;
            if (m_pos + 1 < m_src.size() && m_src[m_pos] == '/' && m_src[m_pos + 1] == '/') {
                while (m_pos < m_src.size() && m_src[m_pos] != '\n')
                    ++m_pos;
                continue;
            }
            break;
        }
    }

    void next()
    {
        skipSpace();
        m_tok = Token();
        m_tok.pos = int(m_pos);
        if (m_pos >= m_src.size())
            return;
        const QChar c = m_src[m_pos];
        if (c.isDigit() || (c == '.' && m_pos + 1 < m_src.size() && m_src[m_pos + 1].isDigit())) {
            // Digits and dots are taken together and judged once, so "1.2.3" is one bad number and
            // not two good ones. No sign belongs to a number: "-5" is an operator and a 5.
            qsizetype e = m_pos;
            while (e < m_src.size() && (m_src[e].isDigit() || m_src[e] == '.'))
                ++e;
            m_tok.kind = Token::Number;
            bool ok = false;
            m_tok.num = m_src.mid(m_pos, e - m_pos).toDouble(&ok);
            if (!ok)
                error(QStringLiteral("bad number"));
            m_pos = e;
            return;
        }
        if (c == '\'' || c == '"') {
            QString s;
            qsizetype i = m_pos + 1;
            for (;;) {
                if (i >= m_src.size())
                    error(QStringLiteral("unterminated string"));
                if (m_src[i] == c) {
                    // A doubled quote of the kind that opened the string stands for one: 'it''s'
                    // gives it's. The other kind needs no doubling.
                    if (i + 1 < m_src.size() && m_src[i + 1] == c) {
                        s += c;
                        i += 2;
                        continue;
                    }
                    break;
                }
                s += m_src[i++];
            }
            m_tok.kind = Token::String;
            m_tok.text = s;
            m_pos = i + 1;
            return;
        }
        if (c == '#') {
            const qsizetype e = m_src.indexOf(QLatin1Char('#'), m_pos + 1);
            if (e < 0)
                error(QStringLiteral("unterminated date"));
            double d = 0;
            bool t = false;
            if (!parseDateText(m_src.mid(m_pos + 1, e - m_pos - 1), d, t))
                error(QStringLiteral("bad date"));
            m_tok.kind = Token::Date;
            m_tok.num = d;
            m_tok.text = t ? QStringLiteral("t") : QString();
            m_pos = e + 1;
            return;
        }
        if (c == '{') {
            const qsizetype e = m_src.indexOf(QLatin1Char('}'), m_pos);
            if (e < 0)
                error(QStringLiteral("unterminated {reference}"));
            m_tok.kind = Token::Ref;
            m_tok.text = m_src.mid(m_pos + 1, e - m_pos - 1).trimmed();
            m_pos = e + 1;
            return;
        }
        if (c.isLetter() || c == '_') {
            qsizetype e = m_pos;
            while (e < m_src.size() && (m_src[e].isLetterOrNumber() || m_src[e] == '_' || m_src[e] == '!'))
                ++e;
            m_tok.kind = Token::Ident;
            m_tok.text = m_src.mid(m_pos, e - m_pos);
            m_pos = e;
            return;
        }
        // These come before the single characters; otherwise "<=" would be read as "<" and "=",
        // and ":=" would fail, as ":" alone is no token.
        static const char *const two[] = {":=", "<>", "<=", ">="};
        for (const char *t : two)
            if (m_src.mid(m_pos, 2) == QLatin1String(t)) {
                m_tok.kind = Token::Op;
                m_tok.text = QString::fromLatin1(t);
                m_pos += 2;
                return;
            }
        if (QStringLiteral("+-*/&=<>();,%^").contains(c)) {
            m_tok.kind = Token::Op;
            m_tok.text = c;
            ++m_pos;
            return;
        }
        error(QStringLiteral("unexpected character \"%1\"").arg(c));
    }

    // Adding may move the whole vector, so callers hold on to indexes and not to references to
    // nodes.
    int add(Node n)
    {
        m_nodes.push_back(std::move(n));
        return int(m_nodes.size()) - 1;
    }

    static bool isVarType(const QString &w)
    {
        static const char *const types[] = {"stringvar", "numbervar", "booleanvar", "datevar",
                                            "datetimevar", "currencyvar", "timevar"};
        for (const char *t : types)
            if (w.compare(QLatin1String(t), Qt::CaseInsensitive) == 0)
                return true;
        return false;
    }

    // Tries a declaration, then an assignment, then a plain expression. Assignments are recognised
    // here alone, so they cannot stand inside an if or brackets; within an expression "="
    // compares.
    int statement()
    {
        bool shared = false;
        bool declaration = false;
        if (isWord("shared") || isWord("local") || isWord("global")) {
            shared = isWord("shared") || isWord("global");
            next();
            if (!(m_tok.kind == Token::Ident && isVarType(m_tok.text)))
                error(QStringLiteral("a variable type expected"));
        }
        // A variable declared without a value starts as its type's empty value.
        Value start = Value::string(QString());
        if (m_tok.kind == Token::Ident && isVarType(m_tok.text)) {
            declaration = true;
            const QString type = m_tok.text.toLower();
            if (type == QLatin1String("numbervar") || type == QLatin1String("currencyvar"))
                start = Value::number(0);
            else if (type == QLatin1String("booleanvar"))
                start = Value::boolean(false);
            next();
        }
        if (declaration) {
            if (m_tok.kind != Token::Ident)
                error(QStringLiteral("a variable name expected"));
            Node n;
            n.kind = NodeKind::Declare;
            n.value = start;
            n.name = m_tok.text.toLower();
            n.shared = shared;
            next();
            if (isOp(":=")) {
                next();
                n.args.push_back(expression());
            }
            return add(std::move(n));
        }
        // name := expr
        if (m_tok.kind == Token::Ident) {
            // A name opens an assignment only if ":=" comes next, so one more token is read and,
            // if it is something else, taken back. m_tok and m_pos are the whole reading state;
            // putting both back is enough.
            const Token save = m_tok;
            const qsizetype savePos = m_pos;
            next();
            if (isOp(":=")) {
                next();
                Node n;
                n.kind = NodeKind::Assign;
                n.name = save.text.toLower();
                n.args.push_back(expression());
                return add(std::move(n));
            }
            m_tok = save;
            m_pos = savePos;
        }
        return expression();
    }

    // Counts one level of what nests (a bracket, a call's brackets, an if, a sign) while its
    // inner part is parsed.
    struct Nesting
    {
        explicit Nesting(Parser &p)
            : parser(p)
        {
            // If this throws, the destructor does not run and the count stays raised; that does
            // not matter, since the error ends the parse and the Parser goes with it.
            if (++parser.m_nesting > kMaxNesting)
                parser.error(QStringLiteral("nested more than %1 levels deep").arg(kMaxNesting));
        }
        ~Nesting() { --parser.m_nesting; }
        Parser &parser;
    };

    int expression()
    {
        if (isWord("if")) {
            const Nesting nesting(*this);
            next();
            Node n;
            n.kind = NodeKind::If;
            // The three parts are whole expressions. An else therefore belongs to the nearest if,
            // and takes in what follows: "if a then 1 else 2 + 3" gives 1 or 5.
            n.args.push_back(expression());
            if (!isWord("then"))
                error(QStringLiteral("\"then\" expected"));
            next();
            n.args.push_back(expression());
            if (isWord("else")) {
                next();
                n.args.push_back(expression());
            }
            return add(std::move(n));
        }
        return binaryLevel(0);
    }

    // Levels: or, and, comparison, &, + -, * / mod.
    int binaryLevel(int level)
    {
        if (level == 6)
            return unary();
        // Each level asks the next tighter one for its operands and loops over its own operators,
        // which groups them from the left. In "10 - 4 - 2 * 3", level 4 takes 10 and 4 and makes a
        // node, then gets 2 * 3 whole from level 5: 6 - 6 = 0.
        int left = binaryLevel(level + 1);
        for (;;) {
            QString op;
            if (level == 0 && isWord("or"))
                op = "or";
            else if (level == 1 && isWord("and"))
                op = "and";
            else if (level == 2 && m_tok.kind == Token::Op
                     && (m_tok.text == "=" || m_tok.text == "<>" || m_tok.text == "<"
                         || m_tok.text == ">" || m_tok.text == "<=" || m_tok.text == ">="))
                op = m_tok.text;
            else if (level == 3 && isOp("&"))
                op = "&";
            else if (level == 4 && (isOp("+") || isOp("-")))
                op = m_tok.text;
            else if (level == 5 && (isOp("*") || isOp("/") || isWord("mod")))
                op = m_tok.text.toLower();
            if (op.isEmpty())
                return left;
            next();
            Node n;
            n.kind = NodeKind::Binary;
            n.name = op;
            n.args = {left, binaryLevel(level + 1)};
            // The new node becomes the left operand of the next one. A long chain such as 1 + 1 +
            // 1 so grows deep without counting as nesting; its depth meets kMaxEvaluation when
            // evaluated, which 501 such terms exceed.
            left = add(std::move(n));
            // Comparisons do not chain: in "1 < 2 < 3" the second "<" is left over, and the caller
            // reports it.
            if (level == 2)
                return left;
        }
    }

    int unary()
    {
        // A sign or a "not" binds tighter than the binary operators. So "not a = b" negates a and
        // compares the result with b; to negate the comparison takes brackets.
        if (isOp("-") || isWord("not")) {
            const Nesting nesting(*this);
            Node n;
            n.kind = NodeKind::Unary;
            n.name = m_tok.text.toLower();
            next();
            n.args.push_back(isWord("not") ? unary() : unary());
            return add(std::move(n));
        }
        return primary();
    }

    int primary()
    {
        Node n;
        switch (m_tok.kind) {
        case Token::Number:
            n.value = Value::number(m_tok.num);
            next();
            return add(std::move(n));
        case Token::String:
            n.value = Value::string(m_tok.text);
            next();
            return add(std::move(n));
        case Token::Date:
            n.value = Value::date(m_tok.num, !m_tok.text.isEmpty());
            next();
            return add(std::move(n));
        case Token::Ref: {
            const QString r = m_tok.text;
            // The first character inside the braces chooses the source: {?Year} is a parameter,
            // {@Total} another formula, and anything else a field.
            if (r.startsWith(QLatin1Char('?'))) {
                n.kind = NodeKind::Param;
                n.name = r.mid(1).trimmed();
            } else if (r.startsWith(QLatin1Char('@'))) {
                n.kind = NodeKind::FormulaRef;
                n.name = r.mid(1).trimmed();
            } else {
                n.kind = NodeKind::Field;
                n.name = r;
            }
            if (n.name.isEmpty())
                error(QStringLiteral("empty reference"));
            next();
            return add(std::move(n));
        }
        case Token::Op:
            if (isOp("(")) {
                const Nesting nesting(*this);
                next();
                const int e = expression();
                if (!isOp(")"))
                    error(QStringLiteral("\")\" expected"));
                next();
                return e;
            }
            error(QStringLiteral("unexpected \"%1\"").arg(m_tok.text));
        case Token::Ident: {
            const QString word = m_tok.text.toLower();
            next();
            if (word == "true" || word == "false") {
                n.value = Value::boolean(word == "true");
                return add(std::move(n));
            }
            if (isOp("(")) {
                const Nesting nesting(*this);
                next();
                n.kind = word == "previous" ? NodeKind::Previous : NodeKind::Call;
                n.name = word;
                if (!isOp(")"))
                    for (;;) {
                        n.args.push_back(expression());
                        if (isOp(",")) {
                            next();
                            continue;
                        }
                        break;
                    }
                if (!isOp(")"))
                    error(QStringLiteral("\")\" expected"));
                next();
                if (n.kind == NodeKind::Previous) {
                    // The argument was parsed like any expression, so the check that it is a plain
                    // field comes afterwards, on its node. Evaluation uses only the name copied
                    // here.
                    if (n.args.size() != 1 || m_nodes[size_t(n.args[0])].kind != NodeKind::Field)
                        error(QStringLiteral("Previous takes one field"));
                    n.name = m_nodes[size_t(n.args[0])].name;
                } else if (!knownFunction(word, int(n.args.size()))) {
                    error(QStringLiteral("unknown function %1 with %2 arguments").arg(word).arg(n.args.size()));
                }
                return add(std::move(n));
            }
            // A function that needs no arguments may be written without brackets, as in
            // CurrentDate. The test comes before the variable, so such a name reads as the
            // function even if a variable of that name was assigned.
            if (knownFunction(word, 0)) {
                n.kind = NodeKind::Call;
                n.name = word;
                return add(std::move(n));
            }
            n.kind = NodeKind::Variable;
            n.name = word;
            return add(std::move(n));
        }
        case Token::End:
            error(QStringLiteral("unexpected end of the formula"));
        }
        error(QStringLiteral("unexpected token"));
    }

    // Checks name and argument count while parsing, so a misspelt call fails even in a branch that
    // is not taken. call() relies on it and reads its arguments by index without counting; a
    // function added here needs a branch there too.
    static bool knownFunction(const QString &f, int n)
    {
        struct Fn
        {
            const char *name;
            int min, max;
        };
        static const Fn fns[] = {
                {"chr", 1, 1},         {"totext", 1, 2},      {"cstr", 1, 2},
                {"trim", 1, 1},        {"uppercase", 1, 1},   {"ucase", 1, 1},
                {"lowercase", 1, 1},   {"lcase", 1, 1},       {"len", 1, 1},
                {"length", 1, 1},      {"left", 2, 2},        {"right", 2, 2},
                {"mid", 2, 3},         {"datepart", 2, 2},    {"currentdate", 0, 0},
                {"currentdatetime", 0, 0}, {"date", 1, 3},    {"year", 1, 1},
                {"month", 1, 1},       {"day", 1, 1},         {"tonumber", 1, 1},
                {"val", 1, 1},         {"isnull", 1, 1},      {"replace", 3, 3},
                {"instr", 2, 2},       {"round", 1, 2},       {"abs", 1, 1},
        };
        for (const Fn &fn : fns)
            if (f == QLatin1String(fn.name))
                return n >= fn.min && n <= fn.max;
        return false;
    }

    QString m_src;
    qsizetype m_pos = 0;
    Token m_tok;
    std::vector<Node> &m_nodes;
    int m_nesting = 0;
};

[[noreturn]] void evalError(const QString &what) { throw FormulaError(what); }

// Raises before a text longer than the bound is built.
void checkLength(qsizetype length)
{
    if (length > kMaxText)
        evalError(QStringLiteral("a text longer than %1 characters").arg(kMaxText));
}

// For results whose length is known only once they are built; checkLength() alone serves where it
// can be worked out before.
QString checked(QString &&text)
{
    checkLength(text.size());
    return std::move(text);
}

// Null counts as 0, but a text must read as a number, or evaluation ends with an error; an empty
// text is an error as well.
double num(const Value &v)
{
    switch (v.type) {
    case Value::Null:
        return 0;
    case Value::String: {
        double d = 0;
        if (!parseNumberText(v.str, d))
            evalError(QStringLiteral("\"%1\" is not a number").arg(v.str));
        return d;
    }
    default:
        return v.num;
    }
}

// One text is enough to have both sides compared as text, by character code and with case
// counting, so "10" comes before "9". Null equals the empty text there, and equals 0 when neither
// side is a text.
int compare(const Value &a, const Value &b)
{
    if (a.type == Value::String || b.type == Value::String) {
        const QString x = a.type == Value::String ? a.str : toText(a);
        const QString y = b.type == Value::String ? b.str : toText(b);
        return x.compare(y);
    }
    const double x = num(a), y = num(b);
    return x < y ? -1 : (x > y ? 1 : 0);
}

// A number as the format gives the decimals. A text is a date pattern for dates; for numbers only
// its shape counts: in "#,##0.00" two characters follow the dot, so two decimals, and the comma
// turns the grouping on.
QString formatWith(const Value &v, const Value &fmt)
{
    if (fmt.type == Value::Number) {
        // Written as a negation so that NaN is caught too. The test must precede int(), which is
        // undefined for a number it cannot hold, and the formatting, which would build the long
        // text.
        if (!(fmt.num <= double(kMaxText)))
            checkLength(kMaxText + 1); // that many decimals
        return checked(toText(v.type == Value::String ? Value::number(num(v)) : v, int(fmt.num)));
    }
    const QString f = fmt.str;
    if (v.type == Value::Date || v.type == Value::DateTime)
        return checked(formatDateTime(v.num, f));
    if (v.type == Value::Number) {
        const int dot = f.indexOf(QLatin1Char('.'));
        const int decimals = dot < 0 ? 0 : int(f.size()) - dot - 1;
        return checked(formatNumber(v.num, decimals, f.contains(QLatin1Char(','))));
    }
    return toText(v);
}

} // namespace

// ---- Formula ----

Formula::Formula() : m_nodes(new std::vector<Node>) {}
Formula::~Formula() { delete m_nodes; }
// The source is left without a node list: it may be destroyed or assigned to, but not queried or
// evaluated.
Formula::Formula(Formula &&o) noexcept : m_nodes(o.m_nodes), m_statements(std::move(o.m_statements))
{
    o.m_nodes = nullptr;
}
// Swapping leaves the old nodes with the source, whose destructor frees them.
Formula &Formula::operator=(Formula &&o) noexcept
{
    std::swap(m_nodes, o.m_nodes);
    std::swap(m_statements, o.m_statements);
    return *this;
}

Formula Formula::parse(const QString &text)
{
    Formula f;
    Parser p(text, *f.m_nodes);
    f.m_statements = p.program();
    return f;
}

bool Formula::empty() const { return m_statements.empty(); }

// Lists names from all nodes, also from branches that may not be taken, and keeps duplicates.
// Previous({a.b}) gives its name twice, once for itself and once for the field node of its
// argument.
QStringList Formula::fields() const
{
    QStringList out;
    for (const Node &n : *m_nodes)
        if (n.kind == NodeKind::Field || n.kind == NodeKind::Previous)
            out << n.name;
    return out;
}

// Direct references only; a formula reached through another one has to be asked for its own.
QStringList Formula::formulas() const
{
    QStringList out;
    for (const Node &n : *m_nodes)
        if (n.kind == NodeKind::FormulaRef)
            out << n.name;
    return out;
}

bool Formula::assigns() const
{
    // A plain variable declared with a value keeps it for the bands after, as a shared one does.
    for (const Node &n : *m_nodes)
        if ((n.kind == NodeKind::Declare && !n.args.empty()) || n.kind == NodeKind::Assign)
            return true;
    return false;
}

bool Formula::assignsShared() const
{
    for (const Node &n : *m_nodes)
        if (n.kind == NodeKind::Declare && n.shared && !n.args.empty())
            return true;
    return false;
}

namespace {

// Evaluates by recursion over one formula's nodes. The variables live in the context and the
// counters belong to the thread, so an evaluation begun within another on the same thread goes on
// counting from where that one stands.
class Evaluator
{
public:
    Evaluator(const std::vector<Node> &nodes, FormulaContext &ctx) : m_nodes(nodes), m_ctx(ctx) {}

    // Every level of every formula of one evaluation on this thread counts, so long chains of
    // terms and of formulas referring to one another end in an error, not in the stack's end.
    Value eval(int i)
    {
        struct Level
        {
            Level()
            {
                // A constructor that throws gets no destructor call, so the step is taken back by
                // hand. The counter outlives this evaluation; left raised, it would shrink the
                // depth allowed to later ones on the thread and keep beginValue() from resetting
                // the references.
                if (++s_depth > kMaxEvaluation) {
                    --s_depth;
                    evalError(QStringLiteral("formulas nested more than %1 levels deep")
                                  .arg(kMaxEvaluation));
                }
            }
            ~Level() { --s_depth; }
        } level;
        return node(i);
    }

    // A value's evaluation starts; the formulas it refers to are part of it.
    static void beginValue()
    {
        // Depth is 0 only for the outermost evaluation; one started inside another must not reset
        // the count, or the limit would not cover the whole value.
        if (s_depth == 0)
            s_references = 0;
    }

private:
    static thread_local int s_depth;
    static thread_local int s_references; // of the value being evaluated

    Value node(int i)
    {
        const Node &n = m_nodes[size_t(i)];
        switch (n.kind) {
        case NodeKind::Literal:
            return n.value;
        case NodeKind::Field:
            return m_ctx.field(n.name);
        case NodeKind::Previous:
            return m_ctx.previousField(n.name);
        case NodeKind::Param:
            return m_ctx.parameter(n.name);
        case NodeKind::FormulaRef:
            // If each formula refers to the next twice and every reference is worked out anew, 15
            // such steps make 65534 references and 16 make 131070, which the limit stops.
            if (++s_references > kMaxReferences)
                evalError(QStringLiteral("more than %1 references to formulas for one value")
                              .arg(kMaxReferences));
            return m_ctx.formula(n.name);
        case NodeKind::Variable: {
            // A local variable hides a shared one of the same name. A name found in neither is an
            // error, not null.
            if (auto it = m_ctx.local.find(n.name); it != m_ctx.local.end())
                return it->second;
            if (m_ctx.shared)
                if (auto it = m_ctx.shared->find(n.name); it != m_ctx.shared->end())
                    return it->second;
            evalError(QStringLiteral("unknown name %1").arg(n.name));
        }
        case NodeKind::Declare: {
            std::map<QString, Value> &scope = n.shared && m_ctx.shared ? *m_ctx.shared : m_ctx.local;
            if (!n.args.empty()) {
                // The value is worked out before the name is created, so "numbervar x := x + 1" is
                // an error until x exists.
                Value v = eval(n.args[0]);
                scope[n.name] = v;
                return v;
            }
            // The start value is used once: when the context still holds the variable from an
            // earlier evaluation, that value stays, so a running sum survives its own declaration.
            if (auto it = scope.find(n.name); it != scope.end())
                return it->second;
            return scope[n.name] = n.value;
        }
        case NodeKind::Assign: {
            Value v = eval(n.args[0]);
            // Writes where the name already lives, local first, so a plain assignment reaches a
            // shared variable only when no local one has that name. A new name becomes local.
            if (m_ctx.local.count(n.name))
                m_ctx.local[n.name] = v;
            else if (m_ctx.shared && m_ctx.shared->count(n.name))
                (*m_ctx.shared)[n.name] = v;
            else
                m_ctx.local[n.name] = v;
            return v;
        }
        case NodeKind::If: {
            // Only the branch chosen is evaluated, so an error in the other stays silent. Without
            // an else the result is null.
            if (eval(n.args[0]).truthy())
                return eval(n.args[1]);
            if (n.args.size() > 2)
                return eval(n.args[2]);
            return Value();
        }
        case NodeKind::Unary: {
            const Value v = eval(n.args[0]);
            if (n.name == QLatin1String("not"))
                return Value::boolean(!v.truthy());
            return Value::number(-num(v));
        }
        case NodeKind::Binary:
            return binary(n);
        case NodeKind::Call:
            return call(n);
        }
        return Value();
    }

    Value binary(const Node &n)
    {
        const QString &op = n.name;
        // The right side is evaluated only if the left does not decide, hence the place before the
        // common evaluation below. With d = 0, "d <> 0 and x / d > 1" is false and not a division
        // by zero.
        if (op == QLatin1String("and")) {
            if (!eval(n.args[0]).truthy())
                return Value::boolean(false);
            return Value::boolean(eval(n.args[1]).truthy());
        }
        if (op == QLatin1String("or")) {
            if (eval(n.args[0]).truthy())
                return Value::boolean(true);
            return Value::boolean(eval(n.args[1]).truthy());
        }
        const Value a = eval(n.args[0]);
        const Value b = eval(n.args[1]);
        if (op == QLatin1String("&")) {
            const QString x = toText(a), y = toText(b);
            checkLength(x.size() + y.size());
            return Value::string(x + y);
        }
        if (op == QLatin1String("+")) {
            // "+" joins only texts: "a" + 5 is an error where "a" & 5 joins. Null passes beside a
            // text, and two nulls go on to the number branch and give 0.
            if (a.type == Value::String || b.type == Value::String) {
                if (a.type != b.type && !a.isNull() && !b.isNull())
                    evalError(QStringLiteral("a text and a number cannot be added"));
                checkLength(a.str.size() + b.str.size());
                return Value::string(a.str + b.str);
            }
            // Adds days and keeps the type of the left side: a date plus 1 is the next day. With
            // the date on the right, 1 + date falls through to a plain number.
            if (a.type == Value::Date || a.type == Value::DateTime)
                return Value::date(a.num + num(b), a.type == Value::DateTime);
            return Value::number(num(a) + num(b));
        }
        if (op == QLatin1String("-")) {
            if ((a.type == Value::Date || a.type == Value::DateTime)
                && (b.type == Value::Date || b.type == Value::DateTime))
                return Value::number(a.num - b.num);
            if (a.type == Value::Date || a.type == Value::DateTime)
                return Value::date(a.num - num(b), a.type == Value::DateTime);
            return Value::number(num(a) - num(b));
        }
        if (op == QLatin1String("*"))
            return Value::number(num(a) * num(b));
        if (op == QLatin1String("/") || op == QLatin1String("mod")) {
            // A null divisor reads as 0 and so ends in the same error. fmod takes fractions, and
            // the sign of the left side: -7 mod 3 is -1.
            const double d = num(b);
            if (d == 0)
                evalError(QStringLiteral("division by zero"));
            return Value::number(op == QLatin1String("/") ? num(a) / d : std::fmod(num(a), d));
        }
        const int c = compare(a, b);
        if (op == QLatin1String("="))
            return Value::boolean(c == 0);
        if (op == QLatin1String("<>"))
            return Value::boolean(c != 0);
        if (op == QLatin1String("<"))
            return Value::boolean(c < 0);
        if (op == QLatin1String(">"))
            return Value::boolean(c > 0);
        if (op == QLatin1String("<="))
            return Value::boolean(c <= 0);
        return Value::boolean(c >= 0);
    }

    Value call(const Node &n)
    {
        const QString &f = n.name;
        std::vector<Value> a;
        a.reserve(n.args.size());
        for (int i : n.args)
            a.push_back(eval(i));
        auto str = [&](size_t i) { return a[i].type == Value::String ? a[i].str : toText(a[i]); };
        if (f == QLatin1String("chr"))
            return Value::string(QString(QChar(char16_t(num(a[0])))));
        if (f == QLatin1String("totext") || f == QLatin1String("cstr")) {
            if (a.size() == 2)
                return Value::string(formatWith(a[0], a[1]));
            return Value::string(toText(a[0]));
        }
        if (f == QLatin1String("trim"))
            return Value::string(str(0).trimmed());
        if (f == QLatin1String("uppercase") || f == QLatin1String("ucase"))
            return Value::string(checked(str(0).toUpper()));
        if (f == QLatin1String("lowercase") || f == QLatin1String("lcase"))
            return Value::string(checked(str(0).toLower()));
        if (f == QLatin1String("len") || f == QLatin1String("length"))
            return Value::number(double(str(0).size()));
        if (f == QLatin1String("left"))
            return Value::string(str(0).left(qsizetype(num(a[1]))));
        if (f == QLatin1String("right"))
            return Value::string(str(0).right(qsizetype(num(a[1]))));
        // Formulas count characters from 1 and Qt from 0: Mid("abcdef", 2, 3) becomes mid(1, 3)
        // and gives "bcd".
        if (f == QLatin1String("mid"))
            return Value::string(a.size() == 3 ? str(0).mid(qsizetype(num(a[1])) - 1, qsizetype(num(a[2])))
                                               : str(0).mid(qsizetype(num(a[1])) - 1));
        if (f == QLatin1String("replace")) {
            QString text = str(0);
            const QString from = str(1), to = str(2);
            // The length is worked out before the text is built; "aaa" with "a" replaced by "xyz"
            // gives 3 + 3 * (3 - 1) = 9. A replacement no longer than what it replaces cannot
            // lengthen the text.
            if (to.size() > from.size())
                checkLength(text.size() + text.count(from) * (to.size() - from.size()));
            return Value::string(checked(std::move(text.replace(from, to))));
        }
        // indexOf gives -1 for no match, so the result is 0 then and a position from 1 otherwise.
        if (f == QLatin1String("instr"))
            return Value::number(double(str(0).indexOf(str(1)) + 1));
        if (f == QLatin1String("currentdate"))
            return Value::date(std::floor(m_ctx.now()), false);
        if (f == QLatin1String("currentdatetime"))
            return Value::date(m_ctx.now(), true);
        if (f == QLatin1String("date")) {
            if (a.size() == 3)
                return Value::date(toDays(int(num(a[0])), int(num(a[1])), int(num(a[2]))), false);
            if (a[0].type == Value::Date || a[0].type == Value::DateTime)
                return Value::date(std::floor(a[0].num), false);
            double d = 0;
            bool t = false;
            if (!parseDateText(str(0), d, t))
                evalError(QStringLiteral("\"%1\" is not a date").arg(str(0)));
            return Value::date(std::floor(d), false);
        }
        if (f == QLatin1String("year") || f == QLatin1String("month") || f == QLatin1String("day")
            || f == QLatin1String("datepart")) {
            // DatePart takes the part first and the date second; Year, Month and Day take the date
            // alone and serve as their own part name below.
            const Value &d = f == QLatin1String("datepart") ? a[1] : a[0];
            if (d.type != Value::Date && d.type != Value::DateTime)
                evalError(QStringLiteral("%1 needs a date").arg(f));
            const QDateTime dt = toQDateTime(d.num);
            QString part = f == QLatin1String("datepart") ? str(0).toLower() : f;
            if (part == QLatin1String("yyyy") || part == QLatin1String("year"))
                return Value::number(dt.date().year());
            // Whole division puts three months in a quarter: May gives (5 - 1) / 3 + 1 = 2.
            if (part == QLatin1String("q"))
                return Value::number((dt.date().month() - 1) / 3 + 1);
            if (part == QLatin1String("m") || part == QLatin1String("month"))
                return Value::number(dt.date().month());
            if (part == QLatin1String("d") || part == QLatin1String("day"))
                return Value::number(dt.date().day());
            if (part == QLatin1String("y"))
                return Value::number(dt.date().dayOfYear());
            // Qt counts Monday as 1 and Sunday as 7; the result has Sunday as 1 and Saturday as 7.
            if (part == QLatin1String("w"))
                return Value::number(dt.date().dayOfWeek() % 7 + 1);
            if (part == QLatin1String("h"))
                return Value::number(dt.time().hour());
            if (part == QLatin1String("n"))
                return Value::number(dt.time().minute());
            if (part == QLatin1String("s"))
                return Value::number(dt.time().second());
            evalError(QStringLiteral("unknown date part \"%1\"").arg(part));
        }
        if (f == QLatin1String("tonumber") || f == QLatin1String("val"))
            return Value::number(num(a[0]));
        // An empty text counts as null as well; a text of spaces does not.
        if (f == QLatin1String("isnull"))
            return Value::boolean(a[0].isNull() || (a[0].type == Value::String && a[0].str.isEmpty()));
        if (f == QLatin1String("round")) {
            // Shifts the wanted places before the point, rounds and shifts back: 12.345 with 1
            // place is 123.45, then 123, then 12.3. std::round takes halves away from zero, so 2.5
            // gives 3 and -2.5 gives -3.
            const double p = std::pow(10.0, a.size() > 1 ? num(a[1]) : 0);
            return Value::number(std::round(num(a[0]) * p) / p);
        }
        if (f == QLatin1String("abs"))
            return Value::number(std::fabs(num(a[0])));
        evalError(QStringLiteral("unknown function %1").arg(f));
    }

    const std::vector<Node> &m_nodes;
    FormulaContext &m_ctx;
};

thread_local int Evaluator::s_depth = 0;
thread_local int Evaluator::s_references = 0;

} // namespace

double FormulaContext::now()
{
    return rtl::hooks::now().Val;
}

// The value is that of the last statement; earlier ones matter for the variables they set. A
// formula without statements gives null. The nodes are not changed, so the same Formula can be
// evaluated again with another context.
Value Formula::evaluate(FormulaContext &context) const
{
    Evaluator::beginValue();
    Evaluator e(*m_nodes, context);
    Value last;
    for (int s : m_statements)
        last = e.eval(s);
    return last;
}

} // namespace crpe
