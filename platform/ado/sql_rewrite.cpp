/*
 * Cuts a SQL batch into tokens, rewrites the ones that spell the server's own forms, and joins the
 * texts back into one string. Literals, quoted names and comments are whole tokens of their own
 * kinds, so a keyword inside them is not taken for one. Rewriter makes four passes over one shared
 * token vector. Tokens it removes are emptied rather than erased, so the indexes a pass holds stay
 * good; only the added limit and column list lengthen the vector.
 */
#include "platform/ado/sql_rewrite.h"

#include <QDate>
#include <QLocale>
#include <QRegularExpression>
#include <vector>

namespace ado {
namespace {

// Comments count as Space, so the passes step over them like blanks. Quoted covers both [name] and
// "name".
enum class Kind { Space, String, NString, Word, Quoted, Number, Punct };

// A piece of the batch with its exact text, delimiters included; joined in order, the pieces give
// the batch back.
struct Token
{
    Kind kind;
    QString text;
};

// @ and # may open a word, so @variable and #table come out as single tokens; digits and $ may
// only follow.
bool isWordStart(QChar c)
{
    return c.isLetter() || c == QLatin1Char('_') || c == QLatin1Char('@') || c == QLatin1Char('#');
}

bool isWordChar(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('@')
        || c == QLatin1Char('#') || c == QLatin1Char('$');
}

// Scans a literal or quoted name that starts at i with its opening character; the closing
// character doubled stands for itself.
int scanQuoted(const QString &s, int i, QChar close)
{
    const int n = s.size();
    ++i;
    while (i < n) {
        if (s[i] == close) {
            // In 'it''s' the scan steps over the pair and ends after the last quote.
            if (i + 1 < n && s[i + 1] == close) {
                i += 2;
                continue;
            }
            return i + 1;
        }
        ++i;
    }
    // Without a closing character the token runs to the end of the text.
    return n;
}

// Puts each character into exactly one token. The special cases are tested before the general
// ones: comment openers before punctuation, and N' before words, since N is itself a letter that
// opens a word.
std::vector<Token> tokenize(const QString &s)
{
    std::vector<Token> out;
    const int n = s.size();
    int i = 0;
    while (i < n) {
        const QChar c = s[i];
        const int start = i;
        Kind kind;
        if (c.isSpace()) {
            while (i < n && s[i].isSpace())
                ++i;
            kind = Kind::Space;
        } else if (c == QLatin1Char('-') && i + 1 < n && s[i + 1] == QLatin1Char('-')) {
            // Stops before the line end, which then opens the next Space token.
            while (i < n && s[i] != QLatin1Char('\n'))
                ++i;
            kind = Kind::Space;
        } else if (c == QLatin1Char('/') && i + 1 < n && s[i + 1] == QLatin1Char('*')) {
            const int end = s.indexOf(QStringLiteral("*/"), i + 2);
            i = end < 0 ? n : end + 2;
            kind = Kind::Space;
        } else if (c == QLatin1Char('\'')) {
            i = scanQuoted(s, i, QLatin1Char('\''));
            kind = Kind::String;
        } else if (c == QLatin1Char('[')) {
            i = scanQuoted(s, i, QLatin1Char(']'));
            kind = Kind::Quoted;
        } else if (c == QLatin1Char('"')) {
            i = scanQuoted(s, i, QLatin1Char('"'));
            kind = Kind::Quoted;
        } else if ((c == QLatin1Char('N') || c == QLatin1Char('n')) && i + 1 < n
                   && s[i + 1] == QLatin1Char('\'')) {
            // Scans from the quote, while start still points at the N, so the token keeps its
            // prefix.
            i = scanQuoted(s, i + 1, QLatin1Char('\''));
            kind = Kind::NString;
        } else if (isWordStart(c)) {
            while (i < n && isWordChar(s[i]))
                ++i;
            kind = Kind::Word;
        } else if (c.isDigit()) {
            while (i < n && (s[i].isLetterOrNumber() || s[i] == QLatin1Char('.')))
                ++i;
            kind = Kind::Number;
        } else {
            ++i;
            kind = Kind::Punct;
        }
        out.push_back({kind, s.mid(start, i - start)});
    }
    return out;
}

// Only bare words can be keywords: [select] is a Quoted token and stays a name.
bool isWord(const Token &t, const char *word)
{
    return t.kind == Kind::Word && t.text.compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
}

bool isPunct(const Token &t, char c)
{
    return t.kind == Kind::Punct && t.text == QLatin1Char(c);
}

bool isName(const Token &t)
{
    return t.kind == Kind::Word || t.kind == Kind::Quoted;
}

// A name without its brackets or quotes.
QString bareName(const Token &t)
{
    if (t.kind == Kind::Quoted)
        return t.text.mid(1, t.text.size() - 2);
    return t.text;
}

class Rewriter
{
public:
    // The context is kept by reference and must outlive the Rewriter.
    Rewriter(std::vector<Token> tokens, const RewriteContext &context)
        : t(std::move(tokens)), ctx(context)
    {}

    QString run()
    {
        convertDates();
        simpleForms();
        // Must come before statements(): "insert into dbo.T values" then reaches identityInsert as
        // plain T.
        schemaPrefixes();
        statements();
        QString out;
        for (const Token &tok : t)
            out += tok.text;
        return out;
    }

private:
    std::vector<Token> t;
    const RewriteContext &ctx;

    // Index of the next significant token at or after i, or t.size().
    size_t next(size_t i) const
    {
        // An index past the end comes back unchanged, so calls can be chained and the range
        // checked afterwards.
        while (i < t.size() && t[i].kind == Kind::Space)
            ++i;
        return i;
    }

    // Looks strictly before i; t.size() means there is no such token, and callers test for it.
    size_t prev(size_t i) const
    {
        while (i > 0) {
            --i;
            if (t[i].kind != Kind::Space)
                return i;
        }
        return t.size();
    }

    bool at(size_t i, char c) const { return i < t.size() && isPunct(t[i], c); }

    // Empties the tokens from "from" up to, but not including, "to". They become Space, which
    // next() and prev() skip, and the tokens after them keep their indexes.
    void blank(size_t from, size_t to)
    {
        for (size_t k = from; k < to && k < t.size(); ++k)
            t[k] = {Kind::Space, QString()};
    }

    // Turns convert(datetime, '1900-01-02 12:00:00', 120) into 1.5. All argument positions are
    // found first and checked together; a call with another type, another style or a text that is
    // no date stays as written.
    void convertDates()
    {
        for (size_t i = 0; i < t.size(); ++i) {
            if (!isWord(t[i], "convert"))
                continue;
            const size_t open = next(i + 1);
            if (!at(open, '('))
                continue;
            const size_t type = next(open + 1);
            if (type >= t.size()
                || !(isWord(t[type], "datetime") || isWord(t[type], "smalldatetime")))
                continue;
            const size_t comma1 = next(type + 1);
            const size_t text = next(comma1 + 1);
            const size_t comma2 = next(text + 1);
            const size_t style = next(comma2 + 1);
            const size_t close = next(style + 1);
            if (!at(comma1, ',') || text >= t.size()
                || (t[text].kind != Kind::String && t[text].kind != Kind::NString)
                || !at(comma2, ',') || style >= t.size() || t[style].text != QLatin1String("120")
                || !at(close, ')'))
                continue;
            // The opening is N' or ', so 2 or 1 characters go from the front and one from the
            // back: N'2020-01-02' has 13 and leaves 10.
            const int quote = t[text].kind == Kind::NString ? 2 : 1;
            const QString literal = t[text].text.mid(quote, t[text].text.size() - quote - 1);
            const auto day = dayNumberOfText(literal);
            if (!day)
                continue;
            // The call is emptied before its first token takes the number; the other order would
            // wipe the number out.
            blank(i, close + 1);
            // The shortest text that reads back as the same double, so no precision is lost.
            t[i] = {Kind::Number, QString::number(*day, 'g', QLocale::FloatingPointShortest)};
            i = close;
        }
    }

    // Handles the forms known by one word and what follows it. selectTop may insert into t and so
    // invalidate tok, which must not be used after that call; the insertion lies after i, so the
    // loop's position stays right.
    void simpleForms()
    {
        for (size_t i = 0; i < t.size(); ++i) {
            Token &tok = t[i];
            if (tok.kind == Kind::NString) {
                tok = {Kind::String, tok.text.mid(1)};
            } else if (isWord(tok, "isnull") && at(next(i + 1), '(')) {
                tok.text = QStringLiteral("ifnull");
            } else if (isWord(tok, "select")) {
                selectTop(i);
            } else if ((isWord(tok, "datepart") || isWord(tok, "dateadd"))
                && at(next(i + 1), '(')) {
                datePartName(next(next(i + 1) + 1));
            }
        }
    }

    // The part is a bare name to the server ("datepart(year, d)"); SQLite's function takes it
    // as a text.
    void datePartName(size_t part)
    {
        // Only a bare word that opens no call is quoted: datepart(year, d) becomes
        // datepart('year', d), while a literal stays as it is.
        if (part < t.size() && t[part].kind == Kind::Word && !at(next(part + 1), '('))
            t[part] = { Kind::String, QLatin1Char('\'') + t[part].text + QLatin1Char('\'') };
    }

    // "select [distinct] top N ..." -> "select [distinct] ... limit N" at the end of that select.
    void selectTop(size_t select)
    {
        size_t top = next(select + 1);
        if (top < t.size() && (isWord(t[top], "distinct") || isWord(t[top], "all")))
            top = next(top + 1);
        if (top >= t.size() || !isWord(t[top], "top"))
            return;
        size_t count = next(top + 1);
        size_t last = count;
        // For "top (N)" count moves to the number and last to the closing parenthesis, so both
        // parentheses are blanked too.
        if (at(count, '(')) {
            count = next(count + 1);
            last = next(count + 1);
            if (!at(last, ')'))
                return;
        }
        // A count that is no number token, such as @n, leaves the select unchanged.
        if (count >= t.size() || t[count].kind != Kind::Number)
            return;
        const size_t after = next(last + 1);
        if (after < t.size() && isWord(t[after], "percent"))
            return;
        // Copied now, because the next step empties its token.
        const QString n = t[count].text;
        // Also takes the blanks after the count, so only the space before "top" is left.
        blank(top, next(last + 1));
        // The select ends at the first ")" that closes an enclosing parenthesis, a ";" or the end.
        int depth = 0;
        size_t end = select + 1;
        for (; end < t.size(); ++end) {
            if (isPunct(t[end], '('))
                ++depth;
            else if (isPunct(t[end], ')')) {
                if (depth == 0)
                    break;
                --depth;
            } else if (depth == 0 && isPunct(t[end], ';'))
                break;
        }
        // The limit goes right after the select's last word: trailing blanks and comments
        // stay behind it, so a line end stays where it was and a "--" comment cannot swallow it.
        size_t insertAt = end;
        while (insertAt > select + 1 && t[insertAt - 1].kind == Kind::Space)
            --insertAt;
        // The leading space parts it from the last word: "select top 2 a from T -- x" gives
        // "select a from T limit 2 -- x".
        t.insert(t.begin() + insertAt, Token{Kind::Word, QStringLiteral(" limit ") + n});
    }

    // Turns a database name into SQLite's schema name: the main catalog is "main".
    Token schemaToken(const Token &db) const
    {
        if (bareName(db).compare(ctx.mainCatalog, Qt::CaseInsensitive) == 0)
            return {Kind::Word, QStringLiteral("main")};
        return db;
    }

    // A name counts as a prefix only when no dot stands before it, so a dbo in the middle of a
    // longer name is left alone. After a change i rests on the last emptied token, and the loop
    // goes on with the name behind it.
    void schemaPrefixes()
    {
        for (size_t i = 0; i < t.size(); ++i) {
            if (!isName(t[i]))
                continue;
            const size_t dot1 = i + 1;
            if (!at(dot1, '.'))
                continue;
            const size_t p = prev(i);
            const bool qualified = p < t.size() && isPunct(t[p], '.');
            // "[db]..name"
            if (at(dot1 + 1, '.') && dot1 + 2 < t.size() && isName(t[dot1 + 2]) && !qualified) {
                t[i] = schemaToken(t[i]);
                // Drops the second dot: "[Stock]..Items" becomes "[Stock].Items", or "main.Items"
                // when Stock is the main catalog.
                blank(dot1 + 1, dot1 + 2);
                i = dot1 + 1;
                continue;
            }
            // "db.dbo.name" and "db.[dbo].name"
            if (dot1 + 3 < t.size() && bareName(t[dot1 + 1]).compare(QLatin1String("dbo"), Qt::CaseInsensitive) == 0
                && isName(t[dot1 + 1]) && at(dot1 + 2, '.') && isName(t[dot1 + 3]) && !qualified) {
                t[i] = schemaToken(t[i]);
                blank(dot1 + 1, dot1 + 3);
                i = dot1 + 2;
                continue;
            }
            // "dbo.name" and "[dbo].name"
            if (bareName(t[i]).compare(QLatin1String("dbo"), Qt::CaseInsensitive) == 0 && !qualified
                && dot1 + 1 < t.size() && isName(t[dot1 + 1])) {
                blank(i, dot1 + 1);
                i = dot1;
            }
        }
    }

    // Looks only at the first significant token of each statement, where "use" and "insert"
    // matter; a semicolon starts the next statement.
    void statements()
    {
        bool atStart = true;
        for (size_t i = 0; i < t.size(); ++i) {
            if (t[i].kind == Kind::Space)
                continue;
            if (isPunct(t[i], ';')) {
                atStart = true;
                continue;
            }
            if (!atStart)
                continue;
            atStart = false;
            if (isWord(t[i], "use")) {
                const size_t db = next(i + 1);
                // A switch to any other database stays in the text.
                if (db < t.size() && isName(t[db])
                    && bareName(t[db]).compare(ctx.mainCatalog, Qt::CaseInsensitive) == 0) {
                    blank(i, db + 1);
                    // Whatever follows on the batch is a statement of its own.
                    atStart = true;
                    i = db;
                }
            } else if (isWord(t[i], "insert")) {
                identityInsert(i);
            }
        }
    }

    // Lines the values up with the columns other than the identity. An insert that names its
    // columns or takes a select has no "values" right after the table, and stays as it is.
    void identityInsert(size_t insert)
    {
        if (!ctx.identityInsertColumns)
            return;
        const size_t into = next(insert + 1);
        if (into >= t.size() || !isWord(t[into], "into"))
            return;
        size_t name = next(into + 1);
        if (name >= t.size() || !isName(t[name]))
            return;
        QString schema;
        QString table = bareName(t[name]);
        size_t last = name;
        if (at(name + 1, '.') && name + 2 < t.size() && isName(t[name + 2])) {
            schema = table;
            table = bareName(t[name + 2]);
            last = name + 2;
        }
        const size_t values = next(last + 1);
        if (values >= t.size() || !isWord(t[values], "values"))
            return;
        const auto columns = ctx.identityInsertColumns(schema, table);
        if (!columns)
            return;
        QStringList quoted;
        // Quotes inside a name are doubled, so a"b becomes "a""b".
        for (const QString &c : *columns)
            quoted << QLatin1Char('"') + QString(c).replace(QLatin1Char('"'), QLatin1String("\"\"")) + QLatin1Char('"');
        // The whole list goes in as one token: "insert into T values (1)" becomes "insert into T
        // ("A") values (1)".
        t.insert(t.begin() + last + 1,
                 Token{Kind::Punct, QStringLiteral(" (") + quoted.join(QStringLiteral(", ")) + QLatin1Char(')')});
    }
};

} // namespace

// Adds whole days and the part of a day: "1900-01-03 06:00" gives 2 + 0.25 = 2.25. Time parts that
// are left out are captured as empty texts and count as 0.
std::optional<double> dayNumberOfText(const QString &text)
{
    static const QRegularExpression re(QStringLiteral(
        R"(^\s*(\d{4})-(\d{1,2})-(\d{1,2})(?:[ T](\d{1,2}):(\d{1,2})(?::(\d{1,2})(?:\.(\d{1,3}))?)?)?\s*$)"));
    const auto m = re.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    const int h = m.captured(4).toInt(), mi = m.captured(5).toInt(), s = m.captured(6).toInt();
    const QString msText = m.captured(7);
    // The digits are a decimal fraction, so they are padded on the right: ".5" is 500 ms and ".05"
    // is 50 ms.
    const int ms = msText.isEmpty() ? 0 : QString(msText + QStringLiteral("00")).left(3).toInt();
    // The pattern checks only the number of digits; month 13, 30 February or hour 24 are refused
    // here.
    if (!date.isValid() || h > 23 || mi > 59 || s > 59)
        return std::nullopt;
    // The difference goes below zero before 1900: 1899-12-31 is -1, and with 06:00 the result is
    // -0.75.
    const double days = double(date.toJulianDay() - QDate(1900, 1, 1).toJulianDay());
    const double fraction = ((h * 60.0 + mi) * 60.0 + s + ms / 1000.0) / 86400.0;
    // Before 1900 the time part still counts forward, as the server's day numbers do.
    return days + fraction;
}

QString procedureBaseName(const QString &name)
{
    // Cuts at the first semicolon; without one the whole name comes back, trimmed.
    const int semi = name.indexOf(QLatin1Char(';'));
    return (semi < 0 ? name : name.left(semi)).trimmed();
}

QString rewriteSql(const QString &sql, const RewriteContext &context)
{
    return Rewriter(tokenize(sql), context).run();
}

} // namespace ado
