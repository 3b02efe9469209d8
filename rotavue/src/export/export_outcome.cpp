/*
 * Joins the message, each failure and the advice by newlines, leaving out an empty message or
 * advice.
 */
#include "export/export_outcome.h"

namespace spin_export {

QString export_outcome::summary() const {
    QStringList lines;
    if (!message.isEmpty())
        lines << message;
    lines << failures;
    if (!advice.isEmpty())
        lines << advice;
    return lines.join(QLatin1Char('\n'));
}

}  // namespace spin_export
