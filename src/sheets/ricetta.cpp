/*
 * Converts the recipe buffer to and from a database row, and counts and deletes rows. Each stored
 * field pair covers 50 consecutive cells, one string for the attributes and one for the
 * characters, so both must keep the same cell order. Loading, saving and deleting go through one
 * shared cursor and seek their row by code first, relying on no earlier position. Saving tidies
 * the caller's buffer before writing it.
 */
#include "ricetta.h"

#include "db.h"
#include "state.h"
#include "util.h"

namespace qz::ricette {

RicettaT Ricetta;

int celleTesto(const RicettaT& r)
{
    for (int c = 1; c <= kCelle; ++c)
        if (r.Celle[c].Carattere == kVuoto)
            return c - 1;
    return kCelle;
}

void puliscicelle(RicettaT& r)
{
    r.IdRicetta = 0;
    r.Descrizione = QStringLiteral(" ");
    r.TipoFNT = 0;
    r.Cursore = 1;
    r.NumAcapo = 0;
    for (Cella& c : r.Celle)
        c = Cella{};
    // Set after the loop, which would empty it again; the cursor at 1 thus stands on a text cell.
    r.Celle[1].Carattere = QLatin1Char(' ');
}

int codiceAttributo(const Cella& c)
{
    // A bold, underlined cell gives 1 + 8 = 9 and an inverted one 4 + 2 = 6. The result is never
    // 0, so no attribute is stored as a null character.
    int k = c.Grassetto ? 1 : 4;
    if (c.Invertito)
        k += 2;
    if (c.Sottolineato)
        k += 8;
    return k;
}

void applicaAttributo(Cella& c, int codice)
{
    // Bit 2, the 4 of a cell that is not bold, is ignored here: bold is read from bit 0 alone.
    const auto v = static_cast<uint8_t>(codice & 0xFF);
    c.Grassetto = VERIFICA_BIT(0, v) != 0;
    c.Invertito = VERIFICA_BIT(1, v) != 0;
    c.Sottolineato = VERIFICA_BIT(3, v) != 0;
}

namespace {

db::Cursor& cursore()
{
    // Loading, saving and deleting fail with this error when the table is not open, while
    // contaRicette tests the pointer itself and answers 0.
    if (!Archivio.RICETTE)
        throw db::Error(db::ErrNoTable, QStringLiteral("Archivio ricette non aperto"));
    return *Archivio.RICETTE;
}

QString nome(const char* base, int n) { return QLatin1String(base) + QString::number(n); }

} // namespace

QString campoP(const RicettaT& r, int n)
{
    if (n == 20)
        return QStringLiteral(" ");
    QString p;
    // Field 1 takes cells 1 to 50 and field 19 cells 901 to 950. Empty cells are written too, so
    // the string always has 50 characters.
    for (int c = 50 * (n - 1) + 1; c <= 50 * n; ++c)
        p += QChar(codiceAttributo(r.Celle[c]));
    return p;
}

QString campoV(const RicettaT& r, int n)
{
    if (n == 20)
        return QStringLiteral(" ");
    QString v;
    for (int c = 50 * (n - 1) + 1; c <= 50 * n; ++c)
        v += r.Celle[c].Carattere;
    return v;
}

// When the row is found, Cursore and NumAcapo keep their previous values; only the cleared buffer
// resets them.
bool caricaRicetta(RicettaT& r, int codice)
{
    db::Cursor& cur = cursore();
    if (!cur.seek(codice)) {
        puliscicelle(r);
        return false;
    }
    r.IdRicetta = static_cast<int16_t>(cur.number(QStringLiteral("IdRicetta")));
    r.Descrizione = cur.isNull(QStringLiteral("Descrizione")) ? QStringLiteral(" ")
                                                             : cur.text(QStringLiteral("Descrizione"));
    r.TipoFNT = static_cast<int16_t>(cur.number(QStringLiteral("TipoFNT")));
    // A field shorter than 50 characters (rows made by the reception window,
    // or a field that holds no value) gives plain empty cells after its text.
    const QString zeri(50, QLatin1Char('0'));
    const QString vuoti(50, kVuoto);
    for (int n = 1; n <= 19; ++n) {
        // The padding guarantees 50 readable positions. The digit 0 has code 48, with bits 0, 1
        // and 3 clear, so it decodes as no attributes.
        const QString p = cur.text(nome("RigoP", n)) + zeri;
        const QString v = cur.text(nome("RigoV", n)) + vuoti;
        for (int k = 1; k <= 50; ++k) {
            Cella& c = r.Celle[50 * (n - 1) + k];
            applicaAttributo(c, p.at(k - 1).unicode());
            c.Carattere = v.at(k - 1);
        }
    }
    // These cells have no stored field, so text from the recipe loaded before would otherwise
    // remain in them.
    for (int c = kCelleSalvate + 1; c <= kCelle; ++c)
        r.Celle[c] = Cella{};
    // Loading can therefore write to the table. A failed update is cancelled so that the shared
    // cursor does not stay in edit mode.
    if (cur.text(QStringLiteral("RigoP20")).size() > 1) {
        cur.edit();
        cur.set(QStringLiteral("RigoP20"), QStringLiteral(" "));
        cur.set(QStringLiteral("RigoV20"), QStringLiteral(" "));
        try {
            cur.update();
        } catch (...) {
            cur.cancelUpdate();
            throw;
        }
    }
    return true;
}

namespace {

// Every stored text starts with a character and ends with a line break.
void pulisciTesto(RicettaT& r)
{
    // Done before the search for the end: a text made of one break becomes a blank here and then
    // gets its break in cell 2.
    if (r.Celle[1].Carattere == kAcapo)
        r.Celle[1].Carattere = QLatin1Char(' ');
    for (int c = kCelle; c >= 1; --c) {
        if (r.Celle[c].Carattere == kVuoto)
            continue;
        // ABC gets its break in cell 4; in a full buffer the break replaces cell 1000. A text that
        // already ends with one is unchanged, so saving again adds nothing.
        if (r.Celle[c].Carattere != kAcapo)
            r.Celle[c < kCelle ? c + 1 : kCelle].Carattere = kAcapo;
        break;
    }
}

} // namespace

void salvaRicetta(RicettaT& r, bool nuova, int codiceCaricato)
{
    db::Cursor& cur = cursore();
    if (r.Descrizione.size() > 40)
        r.Descrizione = r.Descrizione.left(40);
    pulisciTesto(r);

    db::Transaction tx(*Archivio.DB);
    try {
        if (nuova) {
            cur.addNew();
        } else {
            // The row is sought by its old code because r.IdRicetta may differ: loaded as 5 and
            // now 7, row 5 is found and rewritten as 7.
            if (!cur.seek(codiceCaricato))
                throw db::Error(db::ErrNoCurrentRow, QStringLiteral("Ricetta non trovata"));
            cur.edit();
        }
        cur.set(QStringLiteral("IdRicetta"), r.IdRicetta);
        cur.set(QStringLiteral("Descrizione"), r.Descrizione);
        cur.set(QStringLiteral("TipoFNT"), r.TipoFNT);
        cur.set(QStringLiteral("FlgDurva"), 0);
        cur.set(QStringLiteral("CampiModificati"), QString(30, QLatin1Char('1')));
        for (int n = 1; n <= 20; ++n) {
            cur.set(nome("RigoP", n), campoP(r, n));
            cur.set(nome("RigoV", n), campoV(r, n));
        }
        cur.update();
    } catch (...) {
        // The error may come before addNew or edit has taken effect, so there may be nothing to
        // cancel.
        if (cur.editing())
            cur.cancelUpdate();
        throw;
    }
    tx.commit();
}

int contaRicette()
{
    if (!Archivio.RICETTE)
        return 0;
    // Rows written by others since the cursor last moved count too.
    Archivio.RICETTE->moveFirst();
    if (VERIFICA_VUOTO(Archivio.RICETTE))
        return 0;
    // The count moves the shared cursor, so a row found earlier must be sought again.
    Archivio.RICETTE->moveLast();
    return Archivio.RICETTE->recordCount();
}

void eliminaRicetta(int codice)
{
    db::Cursor& cur = cursore();
    if (cur.seek(codice))
        cur.remove();
}

} // namespace qz::ricette
