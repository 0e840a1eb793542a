// The transmit and reception queues and the PLUs' changed flag.
#include "database.h"

#include <QCoreApplication>

#include "state.h"
#include "util.h"

namespace qz {

namespace {

constexpr int kMaxQueueText = 250;

db::Cursor& openCursor(const std::unique_ptr<db::Cursor>& c, const char* name)
{
    if (!c)
        throw db::Error(db::ErrGeneric, QStringLiteral("Archivio non aperto (%1)").arg(QLatin1String(name)));
    return *c;
}

} // namespace

QString queueText(const QByteArray& bytes)
{
    if (bytes.isEmpty())
        return QStringLiteral("");
    QString s(bytes.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < bytes.size(); ++i)
        s[i] = QChar(static_cast<unsigned char>(bytes.at(i)));
    return s;
}

QByteArray queueBytes(const QString& text)
{
    QByteArray b(text.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t u = text.at(i).unicode();
        b[i] = u <= 0xFF ? static_cast<char>(u) : '?';
    }
    return b;
}

void SVUOTA_MESSAGGI()
{
    if (!Archivio.DB)
        throw db::Error(db::ErrGeneric, QStringLiteral("Archivio non aperto"));
    // Both queues or neither: a half-emptied pair would pair stale rows.
    db::Transaction t(*Archivio.DB);
    Archivio.DB->execute(QStringLiteral("DELETE FROM MESSTX"));
    Archivio.DB->execute(QStringLiteral("DELETE FROM MESSRX"));
    t.commit();
}

void ACCODA_MESSTX(const QByteArray& testo)
{
    db::Cursor& c = openCursor(Archivio.MESSTX, "MESSTX");
    c.addNew();
    c.set(QStringLiteral("Testo"), queueText(testo.left(kMaxQueueText)));
    c.update();
}

void ACCODA_MESSRX(const QByteArray& testo, const QByteArray& risposta)
{
    db::Cursor& c = openCursor(Archivio.MESSRX, "MESSRX");
    c.addNew();
    c.set(QStringLiteral("Testo"), queueText(testo.left(kMaxQueueText)));
    c.set(QStringLiteral("Risposta"), queueText(risposta.left(kMaxQueueText)));
    c.update();
}

void AZZERA_FLGVARIATO()
{
    // Counted afresh: rows added by statements since the opening count too.
    if (VERIFICA_NULLO(Archivio.PLU) || !Archivio.DB || Archivio.PLU->recordCount() == 0)
        return;
    // One statement: every flag of the counter is cleared, or none is.
    Archivio.DB->execute(QStringLiteral("UPDATE %1 SET FlgVariato = 0").arg(Archivio.PLU->table()));
    Archivio.PLU->moveLast();
    Archivio.PLU->moveNext();
    QCoreApplication::processEvents();
}

} // namespace qz
