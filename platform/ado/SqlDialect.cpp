/*
 * Turns one SELECT in the Jet or server dialect into SQLite text and a list of values to bind.
 * translateSql runs the Lexer over the whole text first, then the Parser walks the tokens by
 * recursive descent, with a method for each level of precedence that builds its piece of the
 * output. Literals and caller placeholders go into the shared TranslatedSql as they are met, so
 * their numbering follows the order of parsing. Names are quoted on the way out, and recognised
 * date texts become day numbers. Helpers quote names and count minutes between dates.
 */
#include "platform/ado/SqlDialect.h"

#include "platform/os/OleDate.h"

#include <QDate>
#include <QRegularExpression>
#include <QStringList>

#include <cmath>

namespace ADODB {

namespace {

// QuotedName is kept apart from Name so that a bracketed word is never taken for a keyword or a
// function: [Order] can be a column, a bare Order cannot.
enum class Tok { End, Name, QuotedName, Number, String, JetDate, Param, Op };

struct Token {
    Tok kind = Tok::End;
    QString text;    // a name as written (brackets removed), a string's value, an operator
    QVariant number; // for Number
    int pos = 0;
};

// Words refused as bare names. ABS and DATEDIFF are absent, so a column may carry either name as
// long as no "(" follows it.
const QStringList kKeywords = {"SELECT", "TOP", "FROM", "WHERE", "AND", "OR",   "NOT", "ORDER",
                               "BY",     "ASC", "DESC", "AS",    "IS",  "NULL", "MOD"};

bool isKeyword(const QString& word)
{
    return kKeywords.contains(word.toUpper());
}

// Splits the text into tokens and stops at the first character it can't place. It keeps a
// reference to the text, which must outlive it. A finished list ends with an End token, and the
// Parser relies on that to look ahead without a bounds check.
class Lexer {
public:
    Lexer(const QString& text, SqlDialect dialect) : s_(text), dialect_(dialect) {}

    bool run(QVector<Token>& out, QString& error)
    {
        int i = 0;
        const int n = int(s_.size());
        while (i < n) {
            const QChar c = s_[i];
            if (c.isSpace()) {
                ++i;
                continue;
            }
            Token t;
            t.pos = i;
            if (c.isLetter() || c == u'_') {
                int j = i;
                while (j < n && (s_[j].isLetterOrNumber() || s_[j] == u'_'))
                    ++j;
                t.kind = Tok::Name;
                t.text = s_.mid(i, j - i);
                i = j;
            } else if (c.isDigit() || (c == u'.' && i + 1 < n && s_[i + 1].isDigit())) {
                // Only the first dot belongs to the number, and a leading dot counts when a digit
                // follows, so .5 is a number.
                int j = i;
                bool dot = false;
                while (j < n && (s_[j].isDigit() || (s_[j] == u'.' && !dot))) {
                    if (s_[j] == u'.')
                        dot = true;
                    ++j;
                }
                if (j < n && (s_[j].isLetter() || s_[j] == u'_')) {
                    error = QStringLiteral("Malformed number at %1").arg(i);
                    return false;
                }
                const QString digits = s_.mid(i, j - i);
                bool ok = false;
                if (dot) {
                    t.number = digits.toDouble(&ok);
                } else {
                    // Whole numbers stay qint64, which TOP depends on. One too large for that,
                    // such as 9223372036854775808, falls back to double, and TOP then refuses it.
                    t.number = digits.toLongLong(&ok);
                    if (!ok) {
                        t.number = digits.toDouble(&ok);
                    }
                }
                if (!ok) {
                    error = QStringLiteral("Malformed number at %1").arg(i);
                    return false;
                }
                t.kind = Tok::Number;
                i = j;
            } else if (c == u'[') {
                const int close = int(s_.indexOf(u']', i + 1));
                if (close < 0 || close == i + 1) {
                    error = QStringLiteral("Unterminated name at %1").arg(i);
                    return false;
                }
                t.kind = Tok::QuotedName;
                t.text = s_.mid(i + 1, close - i - 1);
                i = close + 1;
            } else if (c == u'\'' || c == u'"') {
                QString value;
                int j = i + 1;
                bool closed = false;
                while (j < n) {
                    if (s_[j] == c) {
                        // A doubled quote stands for one quote character: 'it''s' gives it's. The
                        // other kind of quote needs no doubling.
                        if (j + 1 < n && s_[j + 1] == c) {
                            value += c;
                            j += 2;
                            continue;
                        }
                        closed = true;
                        ++j;
                        break;
                    }
                    value += s_[j++];
                }
                if (!closed) {
                    error = QStringLiteral("Unterminated text at %1").arg(i);
                    return false;
                }
                // The server dialect quotes names with double quotes; Jet quotes texts with either.
                t.kind = (c == u'"' && dialect_ == SqlDialect::SqlServer) ? Tok::QuotedName : Tok::String;
                t.text = value;
                i = j;
            } else if (c == u'#') {
                const int close = int(s_.indexOf(u'#', i + 1));
                if (dialect_ != SqlDialect::Jet || close < 0) {
                    error = QStringLiteral("Unexpected '#' at %1").arg(i);
                    return false;
                }
                t.kind = Tok::JetDate;
                t.text = s_.mid(i + 1, close - i - 1);
                i = close + 1;
            } else if (c == u'?') {
                t.kind = Tok::Param;
                ++i;
            } else {
                static const QStringList twoChar = {"<>", "<=", ">=", "!="};
                const QString two = s_.mid(i, 2);
                t.kind = Tok::Op;
                if (twoChar.contains(two) && two != QStringLiteral("!=")) {
                    t.text = two;
                    i += 2;
                } else if (QStringLiteral("=<>+-*/%(),;.").contains(c)) {
                    t.text = c;
                    ++i;
                } else {
                    error = QStringLiteral("Unexpected character '%1' at %2").arg(c).arg(i);
                    return false;
                }
            }
            out.push_back(t);
        }
        Token end;
        end.pos = n;
        out.push_back(end);
        return true;
    }

private:
    const QString& s_;
    SqlDialect dialect_;
};

// Counts days from 30 December 1899, so 1 January 1900 is day 2, with the time passed along as a
// fraction of a day. Impossible dates and times, such as 30 February or 24:00:00, clear ok. The
// 0.0 returned then is also a real moment, so callers must test ok.
double oleFromParts(int y, int mo, int d, int h, int mi, int se, bool& ok)
{
    const QDate date(y, mo, d);
    ok = date.isValid() && h >= 0 && h < 24 && mi >= 0 && mi < 60 && se >= 0 && se < 60;
    if (!ok)
        return 0.0;
    const qint64 day = QDate(1899, 12, 30).daysTo(date);
    return kzos::oleFromDayAndTime(int32_t(day), (h * 3600 + mi * 60 + se) / kzos::kSecondsPerDay);
}

// "yyyymmdd hh:mm:ss", the server dialect's literal.
bool parseServerDate(const QString& text, double& out)
{
    // The whole text must fit: 20240229 12:30:00 is a date, but the same text without seconds or
    // with a space before it is not.
    static const QRegularExpression re(
        QStringLiteral("^(\\d{4})(\\d{2})(\\d{2}) (\\d{2}):(\\d{2}):(\\d{2})$"));
    const auto m = re.match(text);
    if (!m.hasMatch())
        return false;
    bool ok = false;
    out = oleFromParts(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt(),
                       m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt(), ok);
    return ok;
}

// "mmm d yyyy hh:mm:ss", Jet's literal (the month's short English name).
bool parseJetDate(const QString& text, double& out)
{
    static const QRegularExpression re(
        QStringLiteral("^([A-Za-z]{3}) (\\d{1,2}) (\\d{4}) (\\d{1,2}):(\\d{2}):(\\d{2})$"));
    static const QStringList months = {"jan", "feb", "mar", "apr", "may", "jun",
                                       "jul", "aug", "sep", "oct", "nov", "dec"};
    const auto m = re.match(text.trimmed());
    if (!m.hasMatch())
        return false;
    // indexOf gives -1 for an unknown month, which becomes 0 and is refused; mar is at 2 and
    // becomes 3.
    const int month = int(months.indexOf(m.captured(1).toLower())) + 1;
    if (month <= 0)
        return false;
    bool ok = false;
    out = oleFromParts(m.captured(3).toInt(), month, m.captured(2).toInt(), m.captured(4).toInt(),
                       m.captured(5).toInt(), m.captured(6).toInt(), ok);
    return ok;
}

// Checks the grammar and writes SQLite text in one pass. A parsing method that returns true has
// consumed its tokens and set its output; one that returns false ends the whole parse. The
// exceptions are name and keyword, which on false leave the position untouched so the caller can
// try something else or choose the message. The token list and the result are held by reference
// and must outlive the parser.
class Parser {
public:
    Parser(const QVector<Token>& toks, SqlDialect dialect, TranslatedSql& out, bool withRowId)
        : t_(toks), dialect_(dialect), out_(out), withRowId_(withRowId)
    {
    }

    bool statement()
    {
        if (!keyword("SELECT"))
            return fail(QStringLiteral("Only SELECT is supported"));
        QString sql = QStringLiteral("SELECT ");
        QString limit;
        if (keyword("TOP")) {
            if (peek().kind != Tok::Number || peek().number.typeId() != QMetaType::LongLong ||
                peek().number.toLongLong() < 1)
                return fail(QStringLiteral("TOP needs a whole number of at least 1"));
            // SQLite takes the limit at the end of the statement, so it is held until the rest has
            // been parsed: SELECT TOP 5 * FROM T becomes SELECT * FROM "T" LIMIT 5. The number
            // goes straight into the text, having been checked to be whole.
            limit = QStringLiteral(" LIMIT %1").arg(next().number.toLongLong());
        }
        if (peekOp("*")) {
            next();
            out_.selectsAll = true;
            // The row id must be the first column, because Recordset::load strips the first column
            // of every row as the id.
            sql += withRowId_ ? QStringLiteral("rowid AS \"kz_rowid\", *") : QStringLiteral("*");
        } else {
            if (withRowId_)
                return fail(QStringLiteral("Only SELECT * can be opened for update"));
            for (;;) {
                QString item;
                if (!expression(item))
                    return false;
                if (keyword("AS")) {
                    QString alias;
                    if (!name(alias))
                        return fail(QStringLiteral("A name must follow AS"));
                    item += QStringLiteral(" AS ") + alias;
                }
                sql += item;
                if (!peekOp(","))
                    break;
                next();
                sql += QStringLiteral(", ");
            }
        }
        if (!keyword("FROM"))
            return fail(QStringLiteral("FROM expected"));
        QString table;
        // The plain name is kept too, since Recordset::Update quotes it itself for its own
        // statement. A comma or JOIN after the table is caught by the End check below.
        if (!name(table, &out_.table))
            return fail(QStringLiteral("A table name must follow FROM"));
        sql += QStringLiteral(" FROM ") + table;
        if (keyword("WHERE")) {
            QString cond;
            if (!expression(cond))
                return false;
            sql += QStringLiteral(" WHERE ") + cond;
        }
        if (keyword("ORDER")) {
            if (!keyword("BY"))
                return fail(QStringLiteral("BY expected after ORDER"));
            sql += QStringLiteral(" ORDER BY ");
            for (;;) {
                QString item;
                if (!expression(item))
                    return false;
                if (keyword("ASC"))
                    item += QStringLiteral(" ASC");
                else if (keyword("DESC"))
                    item += QStringLiteral(" DESC");
                sql += item;
                if (!peekOp(","))
                    break;
                next();
                sql += QStringLiteral(", ");
            }
        }
        if (peekOp(";"))
            next();
        // Whatever the grammar did not consume is refused instead of dropped, including a second
        // statement after the semicolon.
        if (peek().kind != Tok::End)
            return fail(QStringLiteral("Unexpected text at %1").arg(peek().pos));
        out_.sql = sql + limit;
        return true;
    }

    QString error;

private:
    const Token& peek() const { return t_[pos_]; }
    const Token& next() { return t_[pos_ < t_.size() - 1 ? pos_++ : pos_]; }
    bool peekOp(const char* op) const { return peek().kind == Tok::Op && peek().text == QLatin1String(op); }
    bool peekKeyword(const char* word) const
    {
        return peek().kind == Tok::Name && peek().text.compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
    }
    bool keyword(const char* word)
    {
        if (!peekKeyword(word))
            return false;
        next();
        return true;
    }
    bool fail(const QString& why)
    {
        if (error.isEmpty())
            error = why;
        return false;
    }
    // Placeholders count from 1, so the size after the push is the number of the new value: the
    // first literal becomes ?1.
    QString bind(const QVariant& value)
    {
        out_.binds.push_back(value);
        return QStringLiteral("?%1").arg(out_.binds.size());
    }

    // Accepts a quoted name or a bare word that is not a keyword. On false it records no error, so
    // the caller must supply one.
    bool name(QString& sql, QString* plain = nullptr)
    {
        const Token& t = peek();
        if (t.kind == Tok::QuotedName || (t.kind == Tok::Name && !isKeyword(t.text))) {
            next();
            sql = quoteSqlName(t.text);
            if (plain)
                *plain = t.text;
            return true;
        }
        return false;
    }

    bool expression(QString& sql) { return orExpr(sql); }

    // The levels nest from loosest to tightest: OR, AND, NOT, comparison, plus and minus, times
    // and divide, unary minus. The output keeps the operators flat and adds no parentheses, so it
    // depends on SQLite grouping them the same way; parentheses in the source are copied by
    // primary.
    bool orExpr(QString& sql)
    {
        if (!andExpr(sql))
            return false;
        while (keyword("OR")) {
            QString rhs;
            if (!andExpr(rhs))
                return false;
            sql += QStringLiteral(" OR ") + rhs;
        }
        return true;
    }

    bool andExpr(QString& sql)
    {
        if (!notExpr(sql))
            return false;
        while (keyword("AND")) {
            QString rhs;
            if (!notExpr(rhs))
                return false;
            sql += QStringLiteral(" AND ") + rhs;
        }
        return true;
    }

    // NOT takes in a whole comparison but stops before AND: NOT a = 1 AND b = 2 negates only the
    // first test.
    bool notExpr(QString& sql)
    {
        if (keyword("NOT")) {
            QString inner;
            if (!notExpr(inner))
                return false;
            sql = QStringLiteral("NOT ") + inner;
            return true;
        }
        return comparison(sql);
    }

    // At most one comparison is taken, so a = b = c leaves the second = behind, and the caller
    // further up refuses it.
    bool comparison(QString& sql)
    {
        if (!additive(sql))
            return false;
        static const QStringList ops = {"=", "<>", "<", ">", "<=", ">="};
        if (peek().kind == Tok::Op && ops.contains(peek().text)) {
            const QString op = next().text;
            QString rhs;
            if (!additive(rhs))
                return false;
            sql += u' ' + op + u' ' + rhs;
        } else if (keyword("IS")) {
            const bool negated = keyword("NOT");
            if (!keyword("NULL"))
                return fail(QStringLiteral("NULL expected after IS"));
            sql += negated ? QStringLiteral(" IS NOT NULL") : QStringLiteral(" IS NULL");
        }
        return true;
    }

    bool additive(QString& sql)
    {
        if (!multiplicative(sql))
            return false;
        while (peekOp("+") || peekOp("-")) {
            const QString op = next().text;
            QString rhs;
            if (!multiplicative(rhs))
                return false;
            sql += u' ' + op + u' ' + rhs;
        }
        return true;
    }

    bool multiplicative(QString& sql)
    {
        if (!unary(sql))
            return false;
        // Each round takes one operator and its right side, so a * b / c groups from the left.
        // Remainder has one spelling per dialect, % for the server and MOD for Jet, and both come
        // out as SQLite's %.
        for (;;) {
            QString op;
            if (peekOp("*") || peekOp("/")) {
                op = next().text;
            } else if (peekOp("%")) {
                if (dialect_ != SqlDialect::SqlServer)
                    return fail(QStringLiteral("'%' is not an operator of this dialect"));
                next();
                op = QStringLiteral("%");
            } else if (peekKeyword("MOD")) {
                if (dialect_ != SqlDialect::Jet)
                    return fail(QStringLiteral("MOD is not an operator of this dialect"));
                next();
                op = QStringLiteral("%");
            } else {
                return true;
            }
            QString rhs;
            if (!unary(rhs))
                return false;
            sql += u' ' + op + u' ' + rhs;
        }
    }

    // The Lexer gives numbers no sign, so -5 arrives as an operator and a number and comes out as
    // -?1 with 5 bound.
    bool unary(QString& sql)
    {
        if (peekOp("-")) {
            next();
            QString inner;
            if (!unary(inner))
                return false;
            sql = u'-' + inner;
            return true;
        }
        return primary(sql);
    }

    // Has three outcomes: false is an error, true with handled set means a date was bound, and
    // true without it leaves the token to the caller as plain text. A text between # marks must be
    // a date. A quoted text is only tried as one, so 'abc' stays text but '20240229 12:30:00' in
    // the server dialect becomes a day number.
    bool dateLiteral(const Token& t, QString& sql, bool& handled)
    {
        double ole = 0.0;
        handled = false;
        if (t.kind == Tok::JetDate) {
            if (!parseJetDate(t.text, ole))
                return fail(QStringLiteral("Unknown date literal #%1#").arg(t.text));
        } else if (t.kind == Tok::String) {
            const bool isDate =
                dialect_ == SqlDialect::SqlServer ? parseServerDate(t.text, ole) : parseJetDate(t.text, ole);
            if (!isDate)
                return true;
        } else {
            return true;
        }
        handled = true;
        sql = bind(ole);
        return true;
    }

    bool primary(QString& sql)
    {
        const Token t = peek();
        switch (t.kind) {
        case Tok::Number:
            next();
            sql = bind(t.number);
            return true;
        case Tok::String:
        case Tok::JetDate: {
            next();
            bool handled = false;
            if (!dateLiteral(t, sql, handled))
                return false;
            if (!handled)
                sql = bind(t.text);
            return true;
        }
        case Tok::Param:
            next();
            // The slot is taken before bind grows the list, so it is a zero-based index while the
            // placeholder counts from 1: after one literal, a ? gets slot 1 and the text ?2. The
            // null bound here keeps the place for the caller's value.
            out_.callerSlots.push_back(int(out_.binds.size()));
            sql = bind(QVariant());
            return true;
        case Tok::Op:
            if (t.text == QLatin1String("(")) {
                next();
                QString inner;
                if (!expression(inner))
                    return false;
                if (!peekOp(")"))
                    return fail(QStringLiteral("')' expected at %1").arg(peek().pos));
                next();
                sql = u'(' + inner + u')';
                return true;
            }
            return fail(QStringLiteral("Unexpected '%1' at %2").arg(t.text).arg(t.pos));
        case Tok::Name:
            if (t.text.compare(QLatin1String("NULL"), Qt::CaseInsensitive) == 0) {
                next();
                sql = QStringLiteral("NULL");
                return true;
            }
            // At least the End token follows a name, so the next position exists. Only "(" makes
            // the word a function; otherwise it is read as a column or its qualifier below.
            if (t_[pos_ + 1].kind == Tok::Op && t_[pos_ + 1].text == QLatin1String("("))
                return function(sql);
            [[fallthrough]];
        case Tok::QuotedName: {
            if (!name(sql))
                return fail(QStringLiteral("Unexpected '%1' at %2").arg(t.text).arg(t.pos));
            if (peekOp(".")) {
                next();
                QString column;
                if (!name(column))
                    return fail(QStringLiteral("A column name must follow '.'"));
                sql += u'.' + column;
            }
            return true;
        }
        case Tok::End:
            return fail(QStringLiteral("The text ends too early"));
        }
        return fail(QStringLiteral("Unexpected text at %1").arg(t.pos));
    }

    // Called only when primary has seen a name followed by "(", so both tokens are skipped
    // unchecked. Anything but the two functions here is refused, which keeps other SQLite
    // functions out of reach of the source text.
    bool function(QString& sql)
    {
        const QString fn = next().text.toUpper();
        next(); // "("
        if (fn == QLatin1String("ABS")) {
            QString arg;
            if (!expression(arg))
                return false;
            if (!peekOp(")"))
                return fail(QStringLiteral("')' expected after ABS"));
            next();
            sql = QStringLiteral("abs(") + arg + u')';
            return true;
        }
        if (fn == QLatin1String("DATEDIFF")) {
            // The unit is read as a raw token, since as an expression it would be bound or quoted
            // like a value or a column. The server takes minute, mi or n as a plain word; Jet
            // takes only n in quotes.
            const Token unit = next();
            const bool minutes = (dialect_ == SqlDialect::SqlServer && unit.kind == Tok::Name &&
                                  (unit.text.compare(QLatin1String("minute"), Qt::CaseInsensitive) == 0 ||
                                   unit.text.compare(QLatin1String("mi"), Qt::CaseInsensitive) == 0 ||
                                   unit.text.compare(QLatin1String("n"), Qt::CaseInsensitive) == 0)) ||
                                 (dialect_ == SqlDialect::Jet && unit.kind == Tok::String &&
                                  unit.text.compare(QLatin1String("n"), Qt::CaseInsensitive) == 0);
            if (!minutes)
                return fail(QStringLiteral("DATEDIFF is supported by minute only"));
            QString a, b;
            if (!peekOp(","))
                return fail(QStringLiteral("',' expected in DATEDIFF"));
            next();
            if (!expression(a))
                return false;
            if (!peekOp(","))
                return fail(QStringLiteral("',' expected in DATEDIFF"));
            next();
            if (!expression(b))
                return false;
            if (!peekOp(")"))
                return fail(QStringLiteral("')' expected after DATEDIFF"));
            next();
            // SQLite has no such function built in, so it must be registered on the connection
            // that runs the statement.
            sql = QStringLiteral("kz_datediff_minutes(") + a + QStringLiteral(", ") + b + u')';
            return true;
        }
        return fail(QStringLiteral("Unknown function %1").arg(fn));
    }

    const QVector<Token>& t_;
    int pos_ = 0;
    SqlDialect dialect_;
    TranslatedSql& out_;
    bool withRowId_;
};

} // namespace

QString quoteSqlName(const QString& name)
{
    QString q = name;
    // A double quote inside the name is doubled so it can't end the name early: a"b becomes
    // "a""b".
    q.replace(u'"', QStringLiteral("\"\""));
    return u'"' + q + u'"';
}

SqlDialect dialectOfProvider(const QString& provider)
{
    return provider.contains(QLatin1String("Microsoft.Jet"), Qt::CaseSensitive) ? SqlDialect::Jet
                                                                                : SqlDialect::SqlServer;
}

TranslatedSql translateSql(const QString& text, SqlDialect dialect, bool withRowId)
{
    TranslatedSql out;
    QVector<Token> toks;
    Lexer lexer(text, dialect);
    if (!lexer.run(toks, out.error))
        return out;
    Parser parser(toks, dialect, out, withRowId);
    if (!parser.statement()) {
        out.error = parser.error;
        out.sql.clear();
        // The parser fills the binds and slots as it goes, so a failure part way leaves entries
        // that belong to no finished statement.
        out.binds.clear();
        out.callerSlots.clear();
        return out;
    }
    out.ok = true;
    return out;
}

qint64 dateDiffMinutes(double a, double b)
{
    // Whole minutes since the epoch of each moment (rounded to the millisecond
    // first, so 09:07:00 stored as 09:06:59.9999 counts as 09:07).
    auto minuteOf = [](double ole) {
        const double ms = std::round(ole * kzos::kSecondsPerDay * 1000.0);
        return qint64(std::floor(ms / 60000.0));
    };
    // Counts boundaries and not elapsed time: from 09:07:59 to 09:08:00 is 1, from 09:07:00 to
    // 09:07:59 is 0, and the result is negative when b falls in an earlier minute than a.
    return minuteOf(b) - minuteOf(a);
}

} // namespace ADODB
