/*
 * Moves a sheet between its record and a table row through a cursor that the caller supplies. The
 * nutrizione flag must match that cursor's table, since it decides whether the LenRigo column is
 * read and written. Every function here that takes the cursor moves it, so callers must not count
 * on its earlier position.
 */
#include "scheda.h"

#include "db.h"
#include "util.h"

namespace qz::schede {

void pulisciScheda(SchedaT& s)
{
    for (QString& d : s.D)
        d.clear();
    s.Descrizione = QStringLiteral(" ");
    s.Id = 0;
}

namespace {

// Control characters (C0, DEL, C1) go; accented letters and the other
// Windows-1252 characters stay.
QString soloStampabili(const QString& t)
{
    // Dropped characters leave no gap, so a row can get shorter: A, tab, B becomes AB, while é,
    // code 233, stays.
    QString out;
    out.reserve(t.size());
    for (QChar c : t)
        if (c.unicode() >= 32 && (c.unicode() < 127 || c.unicode() >= 160))
            out += c;
    return out;
}

QString colonna(int k) { return QStringLiteral("D") + QString::number(k); }

} // namespace

bool caricaScheda(db::Cursor& cur, bool nutrizione, SchedaT& s, int codice)
{
    if (!cur.seek(codice)) {
        // The record keeps the requested code, ready to be saved as a new sheet, and nothing of
        // the sheet loaded before remains in its rows.
        s.Id = codice;
        s.Descrizione = QStringLiteral(" ");
        for (int k = 1; k <= 10; ++k)
            s.D[static_cast<size_t>(k)].clear();
        if (nutrizione)
            s.LenRigo = 10;
        return false;
    }
    s.Id = static_cast<int32_t>(cur.number(QStringLiteral("Id")));
    // A null width counts as 10, the same as for a new sheet.
    if (nutrizione)
        s.LenRigo = cur.isNull(QStringLiteral("LenRigo")) ? int16_t(10)
                                                         : static_cast<int16_t>(cur.number(QStringLiteral("LenRigo")));
    s.Descrizione = cur.isNull(QStringLiteral("Descrizione")) ? QStringLiteral(" ")
                                                             : cur.text(QStringLiteral("Descrizione"));
    for (int k = 1; k <= 10; ++k)
        s.D[static_cast<size_t>(k)] = soloStampabili(cur.text(colonna(k)));
    return true;
}

void salvaScheda(db::Cursor& cur, bool nutrizione, SchedaT& s, bool nuova, int codiceCaricato)
{
    // The cut is made in the caller's record, which therefore matches the stored row afterwards.
    if (s.Descrizione.size() > 40)
        s.Descrizione = s.Descrizione.left(40);
    try {
        if (nuova) {
            cur.addNew();
        } else {
            // The old code finds the row even when s.Id has changed; the new one is written below.
            if (!cur.seek(codiceCaricato))
                throw db::Error(db::ErrNoCurrentRow, QStringLiteral("Scheda non trovata"));
            cur.edit();
        }
        cur.set(QStringLiteral("Id"), s.Id);
        cur.set(QStringLiteral("Descrizione"), s.Descrizione);
        for (int k = 1; k <= 10; ++k)
            cur.set(colonna(k), s.D[static_cast<size_t>(k)]);
        if (nutrizione)
            cur.set(QStringLiteral("LenRigo"), s.LenRigo);
        cur.update();
    } catch (...) {
        // A failed seek throws before edit, when there is no edit to cancel.
        if (cur.editing())
            cur.cancelUpdate();
        throw;
    }
}

void eliminaScheda(db::Cursor& cur, int codice)
{
    if (cur.seek(codice))
        cur.remove();
}

int contaSchede(db::Cursor* cur)
{
    if (!cur)
        return 0;
    // Rows written by others since the cursor last moved count too.
    cur->moveFirst();
    // An empty table returns here, before the move to a last row it does not have.
    if (VERIFICA_VUOTO(cur))
        return 0;
    cur->moveLast();
    return cur->recordCount();
}

} // namespace qz::schede
