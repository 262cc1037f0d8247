// The report formula language: values, the parser and the evaluator of the subset the
// definitions and the engine use (literals, {?@param}, {@formula}, {table.field}, + & and
// arithmetic, comparisons, and/or/not, if-then-else, a few functions, and "Shared StringVar x :=
// expr;" statements).
#pragma once

#include <QString>
#include <QStringList>
#include <map>
#include <memory>
#include <stdexcept>
#include <vector>

namespace crpe {

struct Value
{
    enum Type : uint8_t { Null, Number, String, Bool, Date, DateTime };
    Type type = Null;
    double num = 0; // numbers; dates and date-times as days since 1899-12-30
    QString str;

    static Value number(double v) { Value x; x.type = Number; x.num = v; return x; }
    static Value string(const QString &s) { Value x; x.type = String; x.str = s; return x; }
    static Value boolean(bool b) { Value x; x.type = Bool; x.num = b ? 1 : 0; return x; }
    static Value date(double d, bool withTime) { Value x; x.type = withTime ? DateTime : Date; x.num = d; return x; }
    bool isNull() const { return type == Null; }
    bool truthy() const;
};

// A formula that does not parse or cannot be evaluated.
class FormulaError : public std::runtime_error
{
public:
    explicit FormulaError(const QString &message) : std::runtime_error(message.toStdString()), text(message) {}
    QString text;
    // A field the data lack, and its table when the data lack the table: "" otherwise.
    QString missingField;
    QString missingTable;
};

// What a formula reads while it is evaluated.
class FormulaContext
{
public:
    virtual ~FormulaContext() = default;
    virtual Value field(const QString &reference) = 0;     // "{t.f}" without braces: "t.f"
    virtual Value previousField(const QString &reference) = 0;
    virtual Value parameter(const QString &name) = 0;      // "@kto" as written after "?"
    virtual Value formula(const QString &name) = 0;
    // The moment CurrentDate and CurrentDateTime read, days since 1899-12-30.
    virtual double now();
    std::map<QString, Value> *shared = nullptr;            // shared variables, lower-case names
    std::map<QString, Value> local;
};

struct Node;

// A parsed formula; empty text (or only comments) evaluates to Null.
class Formula
{
public:
    Formula();
    ~Formula();
    Formula(Formula &&) noexcept;
    Formula &operator=(Formula &&) noexcept;
    // Raises FormulaError.
    static Formula parse(const QString &text);
    Value evaluate(FormulaContext &context) const;
    bool empty() const;
    // References it makes: fields ("t.f"), parameters, formulas.
    QStringList fields() const;
    QStringList formulas() const; // the formulas it refers to, by name
    bool assignsShared() const;
    bool assigns() const; // whether it sets any variable, by a declaration with a value or :=

private:
    std::vector<Node> *m_nodes = nullptr;
    std::vector<int> m_statements;
};

// Conversions shared by the engine.
QString toText(const Value &v, int decimals = -1, bool thousands = true);
Value parameterValue(int valueType, const QString &text, bool hasValue);
bool parameterValueFits(int valueType, const QString &text);
// "2024,3,5 10:00:00", "2024,03,05", "2024-03-05", "2024-03-05 10:00:00" and the short date format.
bool parseDateText(const QString &text, double &days, bool &withTime);
double toDays(int y, int m, int d);
void fromDays(double days, int &y, int &m, int &d);

} // namespace crpe
