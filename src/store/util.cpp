/*
 * Small helpers that check cursors, numbers and bits, split text into lines, notice a change of
 * counter, and create or delete files. The STESSO_BANCO pair compares the caller's number with the
 * shared StatoProgramma.BANCO. The deleting helpers build on one another: SVUOTA_CARTELLA calls
 * CANCELLA_FILE, which asks FILE_PRESENTE before each try.
 */
#include "util.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "ask.h"
#include "attesa.h"
#include "state.h"
#include "vb.h"

namespace qz {

bool VERIFICA_VUOTO(const db::Cursor* c)
{
    if (VERIFICA_NULLO(c))
        return true;
    return c->bof() && c->eof();
}

bool CONTROLLA_VALORE(const QString& testo, const float& minimo, float massimo, const QString& intestazione)
{
    if (testo.isEmpty())
        return false;
    if (!IsNumeric(testo)) {
        MsgBox(intestazione + QStringLiteral("Non e' un numero!"), vbOKOnly, QStringLiteral("ERRORE"), 3);
        return false;
    }
    // Narrowed to float like the limits: a typed 0.1 then equals a limit of 0.1f, which seen as a
    // double lies slightly above 0.1.
    const float valore = static_cast<float>(Val(testo));
    const QString limiti = QStringLiteral("\r\nDeve essere compreso tra ") + CStrSng(minimo) +
                           QStringLiteral(" e ") + CStrSng(massimo) + QStringLiteral(".");
    if (valore < minimo) {
        MsgBox(intestazione + QStringLiteral("Valore troppo piccolo!") + limiti, vbOKOnly, QStringLiteral("ERRORE"), 3);
        return false;
    }
    if (valore > massimo) {
        MsgBox(intestazione + QStringLiteral("Valore troppo grande!") + limiti, vbOKOnly, QStringLiteral("ERRORE"), 3);
        return false;
    }
    return true;
}

QList<QByteArray> DIVIDI_RIGHE(const QByteArray& testo)
{
    QList<QByteArray> righe;
    qsizetype inizio = 0;
    const qsizetype n = testo.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char c = testo.at(i);
        if (c != '\r' && c != '\n')
            continue;
        righe << testo.mid(inizio, i - inizio);
        // CR LF counts as one line end, so "A\r\n\nB" gives "A", "" and "B".
        if (c == '\r' && i + 1 < n && testo.at(i + 1) == '\n')
            ++i;
        inizio = i + 1;
    }
    if (inizio < n)
        righe << testo.mid(inizio);
    return righe;
}

bool STESSO_BANCO(int16_t bancoCaricato)
{
    if (StatoProgramma.BANCO == bancoCaricato)
        return true;
    MsgBox(QStringLiteral("Il banco corrente e' cambiato (ora banco n. %1): i dati del banco n. %2 "
                          "non sono stati salvati e la finestra viene ricaricata.")
               .arg(StatoProgramma.BANCO)
               .arg(bancoCaricato),
           vbOKOnly, QStringLiteral("AVVISO"), 1);
    return false;
}

bool STESSO_BANCO(int16_t& bancoCaricato, const std::function<void()>& ricarica)
{
    if (STESSO_BANCO(bancoCaricato))
        return true;
    // Updated only after the message, which names both the old and the new counter.
    bancoCaricato = StatoProgramma.BANCO;
    ricarica();
    return false;
}

uint8_t VERIFICA_BIT(int16_t bit, uint8_t valore)
{
    // Tested before the shift, as a negative shift count is undefined. With valore 5, bit 2 gives
    // 1 and bit 1 gives 0.
    if (bit < 0 || bit > 7)
        return 0;
    return (valore & (1u << bit)) ? 1 : 0;
}

bool FILE_PRESENTE(const QString& percorso)
{
    const QFileInfo fi(percorso);
    // exists() follows a link, so one leading nowhere would be missed without isSymLink().
    return fi.exists() || fi.isSymLink();
}

void CREA_CARTELLA(const QString& cartella)
{
    if (cartella.isEmpty())
        return;
    QDir().mkdir(cartella);
}

void CANCELLA_FILE(const QString& file)
{
    if (file.isEmpty())
        return;
    for (int tentativo = 0; tentativo < 3; ++tentativo) {
        if (!FILE_PRESENTE(file))
            return;
        const QFileInfo fi(file);
        // permissions() of a link speaks of its target, so links are left out of the read-only
        // test.
        const bool readOnly = !fi.isSymLink() && !(fi.permissions() & QFileDevice::WriteOwner);
        if (!fi.isDir() && !readOnly && QFile::remove(file))
            return;
        if (fi.isDir())
            return; // a folder is not a file: nothing to delete
        // No wait follows the last try: a file that stays costs two waits, about a second.
        if (tentativo < 2)
            attendi(500);
    }
}

void SVUOTA_CARTELLA(const QString& cartella)
{
    QDir dir(cartella);
    // An empty path makes QDir mean the current folder, which exists; without the first test its
    // names would be tried under "/".
    if (cartella.isEmpty() || !dir.exists())
        return;
    // Files only (links among them, removed as links); hidden files are not listed.
    const QStringList nomi = dir.entryList(QDir::Files | QDir::System, QDir::Name);
    // The names are gathered beforehand, so changes made while events run do not disturb the loop;
    // a file already gone makes CANCELLA_FILE return at once.
    for (const QString& nome : nomi) {
        CANCELLA_FILE(cartella + QLatin1Char('/') + nome);
        QCoreApplication::processEvents();
    }
}

} // namespace qz
