/*
 * Turns text or raw bytes into printable ASCII and appends the result as one line to one of two
 * logs in the program folder. Text is first converted to Windows-1252, while bytes go straight to
 * the shared escaping, so a line break inside the logged content cannot split an entry. Empty
 * content writes nothing.
 */
#include "log.h"

#include "cp1252.h"
#include "paths.h"
#include "scrittura.h"

namespace qz {

QByteArray escapeLogBytes(const QByteArray& bytes)
{
    QByteArray out;
    out.reserve(bytes.size());
    for (const char ch : bytes) {
        // Where char is signed, byte 233 would read as -23; the cast makes it [233], as CR becomes
        // [13].
        const auto b = static_cast<unsigned char>(ch);
        if (b >= 32 && b <= 126) {
            out.append(ch);
        } else {
            out.append('[');
            out.append(QByteArray::number(b));
            out.append(']');
        }
    }
    return out;
}

QByteArray escapeLogText(const QString& text) { return escapeLogBytes(toCp1252(text)); }

bool appendLogLine(const QString& path, const QByteArray& line, QString* motivo)
{
    return aggiungiAlFile(path, line + "\r\n", motivo);
}

QString NOME_LOG_TX() { return QStringLiteral("LOG_TX.TXT"); }

namespace {
void traceLine(const QString& tag, const QByteArray& escaped)
{
    appendLogLine(inProgramFolder(NOME_LOG_TX()),
                  toCp1252(tag) + " |" + escaped + "|");
}
} // namespace

void SCRIVI_LOG_TX(const QString& tag, const QString& testo)
{
    if (testo.isEmpty())
        return;
    traceLine(tag, escapeLogText(testo));
}

void SCRIVI_LOG_TX_BYTES(const QString& tag, const QByteArray& testo)
{
    if (testo.isEmpty())
        return;
    traceLine(tag, escapeLogBytes(testo));
}

void SCRIVI_LOG_OPERAZIONI(const QString& testo)
{
    if (testo.isEmpty())
        return;
    appendLogLine(inProgramFolder(QStringLiteral("LOG_OPERAZIONI.TXT")), escapeLogText(testo));
}

} // namespace qz
