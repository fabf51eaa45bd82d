// A command: query text with "?" placeholders and the values bound to them
// in order, so outside values never become part of the text.
#pragma once

#include <QString>
#include <QVariant>
#include <QVector>

#include <memory>

namespace ADODB {

class Connection;
class Recordset;

enum DataTypeEnum { adInteger = 3, adDouble = 5, adVarWChar = 202 };
enum ParameterDirectionEnum { adParamInput = 1 };

struct Parameter {
    QString Name;
    int Type = adDouble;
    int Direction = adParamInput;
    int Size = 0;
    QVariant Value;
};

class Command {
public:
    std::shared_ptr<Connection> ActiveConnection;
    QString CommandText;
    QVector<Parameter> Parameters;

    static Parameter CreateParameter(const QString& name, int type, int direction, int size,
                                     const QVariant& value);
    void Append(const Parameter& parameter) { Parameters.push_back(parameter); }

    // The rows of the query (options -1); an empty, closed record set on failure.
    std::shared_ptr<Recordset> Execute() const;
    // The values of Parameters as the bound values of the placeholders.
    QVector<QVariant> values() const;
};

} // namespace ADODB
