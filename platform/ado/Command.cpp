#include "platform/ado/Command.h"

#include "platform/ado/Connection.h"
#include "platform/ado/Recordset.h"

namespace ADODB {

Parameter Command::CreateParameter(const QString& name, int type, int direction, int size,
                                   const QVariant& value)
{
    Parameter p;
    p.Name = name;
    p.Type = type;
    p.Direction = direction;
    p.Size = size;
    switch (type) {
    case adDouble:
        p.Value = value.isValid() && !value.isNull() ? QVariant(value.toDouble()) : QVariant();
        break;
    case adInteger:
        p.Value = value.isValid() && !value.isNull() ? QVariant(value.toLongLong()) : QVariant();
        break;
    default:
        p.Value = value;
        break;
    }
    return p;
}

QVector<QVariant> Command::values() const
{
    QVector<QVariant> out;
    out.reserve(Parameters.size());
    for (const Parameter& p : Parameters)
        out << p.Value;
    return out;
}

std::shared_ptr<Recordset> Command::Execute() const
{
    auto rs = std::make_shared<Recordset>();
    rs->Open(*this, adOpenForwardOnly, adLockReadOnly, -1);
    return rs;
}

} // namespace ADODB
