/*
 * Moves an article between the shared record DatiPlu and its row in the table under the cursor
 * Archivio.PLU, and reads the same table for the list and its print. CARICA_PLU tells through
 * flgNuovo whether the code exists, and SALVA_PLU needs that answer to choose between adding a row
 * and editing one. Saving also keeps a mask of 0 and 1, one character per field, that gathers the
 * changes still to be sent. The cursor is shared between windows, so loading, saving and deleting
 * first seek the row by its code and never rely on where it stands.
 */
#include "plu_record.h"

#include <QLocale>
#include <QRegularExpression>
#include <QVariant>

#include "ask.h"
#include "db.h"
#include "state.h"
#include "util.h"
#include "vb.h"

namespace qz {

namespace {

// The single way to the cursor for code that cannot work without it: with no table open it throws,
// so callers need no null test. CONTA_RIGHE_PLU, which can answer 0, goes round it.
db::Cursor& cursorePlu()
{
    if (!Archivio.PLU)
        throw db::Error(91, QStringLiteral("Variabile oggetto non impostata."));
    return *Archivio.PLU;
}

db::Database& baseDati()
{
    if (!Archivio.DB)
        throw db::Error(91, QStringLiteral("Variabile oggetto non impostata."));
    return *Archivio.DB;
}

// An empty column reads as an empty text or 0: an article written by another
// program with a gap must still open, so that it can be corrected.
QString testo(const db::Cursor& c, const char* col) { return c.text(QLatin1String(col)); }
// Returns 64 bits; the caller narrows the value to the width of its field.
qint64 intero(const db::Cursor& c, const char* col) { return c.number(QLatin1String(col)); }
float singolo(const db::Cursor& c, const char* col) { return float(c.real(QLatin1String(col))); }

// Null never counts as a change.
bool diversoTesto(const db::Cursor& c, const char* col, const QString& nuovo)
{
    // The null test comes first because text() would turn an empty column into an empty text,
    // which would then differ from anything typed.
    const QVariant v = c.value(QLatin1String(col));
    if (v.isNull())
        return false;
    return c.text(QLatin1String(col)) != nuovo;
}
// Compared as real numbers so that a fraction in the column is not lost: 2.5 stored against 2
// counts as a change.
bool diversoIntero(const db::Cursor& c, const char* col, qint64 nuovo)
{
    const QVariant v = c.value(QLatin1String(col));
    if (v.isNull())
        return false;
    return c.real(QLatin1String(col)) != double(nuovo);
}
// Both sides are brought to float. A stored 1.1 read as double differs from the float 1.1 widened
// to double, so without the cast an untouched price would be marked as changed.
bool diversoSingolo(const db::Cursor& c, const char* col, float nuovo)
{
    const QVariant v = c.value(QLatin1String(col));
    if (v.isNull())
        return false;
    return float(c.real(QLatin1String(col))) != nuovo;
}

} // namespace

// One row per checked column, in the order of the checks: the first row that fails is the one
// reported. The third value is the number of the TXT field that holds the column in the editor;
// then come minimum, maximum and, for texts, the greatest length.
QList<LimitePlu> LIMITI_PLU()
{
    // Read at each call, so the limit follows the current setting.
    const double ricette = Setting.NUM_RICETTE;
    return {
        {"Descrizione1", "Descrizione Rigo 1", 1, 0, 0, 50, false},
        {"Descrizione2", "Descrizione rigo 2", 2, 0, 0, 50, false},
        {"TestoGenerico", "Testo libero", 3, 0, 0, 50, false},
        {"Prezzo", "Prezzo di vendita", 4, 0, PREZZO_PLU_MAX, 0, false},
        {"CodMer", "Cod. Merceologico", 5, 0, 10, 0, true},
        {"NumTasto", "Tasto associato", 6, 0, 70, 0, true},
        {"Tara", "Tara g.", 7, 0, TARA_PLU_MAX, 0, false},
        {"Reparto", "Reparto Iva", 8, 0, 10, 0, true},
        {"Sconto", "Sconto", 9, 0, 100, 0, true},
        {"IDEtichetta", "Layout Etichetta", 10, 0, 50, 0, true},
        {"FormatoBCR", "Formato Ean", 11, 0, 0, 12, false},
        {"GGScad", "Giorni di scadenza", 12, 0, 999, 0, true},
        {"Lotto", "Testo Lotto", 13, 0, 0, 50, false},
        {"IdRicetta", "Ricetta n.", 14, 0, ricette, 0, true},
        {"IdTracciabilita", "Tracciabilita n.", 15, 0, 500, 0, true},
        {"IdNutrizionali", "Dati nutrizionali n.", 16, 0, 500, 0, true},
        {"Glassatura", "Glassatura Perc.%", 17, 0, 99, 0, true},
        // 0 is an article without a picture.
        {"NumeroANI", "Numero immagine", 18, 0, 100, 0, true},
    };
}

// Checks the values given by column name and returns the first limit broken, or nothing when all
// hold. A column missing from valori is skipped, so a caller may check just a part. An articolo
// other than 0 puts the article and the field in front of the message.
std::optional<LimitePlu> CONTROLLA_PLU(const QVariantMap& valori, int articolo)
{
    for (const LimitePlu& l : LIMITI_PLU()) {
        const auto it = valori.constFind(QLatin1String(l.colonna));
        if (it == valori.constEnd())
            continue;
        const QString intestazione =
            articolo == 0 ? QString()
                          : QStringLiteral("Articolo n. %1, %2:\r\n").arg(articolo).arg(QLatin1String(l.etichetta));
        // A length above 0 marks a text: only its size is checked, and minimum and maximum play no
        // part.
        if (l.larghezza > 0) {
            if (it->toString().size() <= l.larghezza)
                continue;
            MsgBox(intestazione + QStringLiteral("Testo troppo lungo!\r\nAl massimo %1 caratteri.").arg(l.larghezza),
                   vbOKOnly, QStringLiteral("ERRORE"), 3);
            return l;
        }
        // To the cent, with "." as the decimal point, which Val reads
        // whatever the locale.
        const double v = it->isNull() ? 0.0 : it->toDouble();
        if (!CONTROLLA_VALORE(QString::number(v, 'f', 2), float(l.minimo), float(l.massimo), intestazione))
            return l;
    }
    return std::nullopt;
}

QString mascheraVuota() { return QString(LUNGHEZZA_MASCHERA, QLatin1Char('0')); }
// For a new article, where every field counts as changed.
QString mascheraPiena() { return QString(LUNGHEZZA_MASCHERA, QLatin1Char('1')); }

// Gives the mask a save must start from: the one still waiting in the row, or all zeros when the
// row is not marked as changed.
QString mascheraInSospeso(const db::Cursor& riga)
{
    // A change saved earlier and not yet sent stays marked: "Invia PLU
    // variati" sends only the marked fields.
    if (riga.value(QStringLiteral("FlgVariato")).toInt() == 1) {
        const QString prima = riga.value(QStringLiteral("CampiModificati")).toString();
        // Only a mask of the exact length is accepted. SALVA_PLU writes into it by position, and a
        // shorter one would be indexed past its end.
        static const QRegularExpression soloBit(QStringLiteral("^[01]{%1}$").arg(LUNGHEZZA_MASCHERA));
        if (soloBit.match(prima).hasMatch())
            return prima;
    }
    return mascheraVuota();
}

// Brings a description to the form in which it is stored: a single blank for an empty text, a cut
// for one too long. SALVA_PLU compares in this form, so an empty field against a stored blank is
// no change.
QString NORMALIZZA_TESTO(const QString& testo)
{
    if (testo.isEmpty())
        return QStringLiteral(" ");
    if (testo.size() > LUNGHEZZA_DESCRIZIONE)
        return testo.left(LUNGHEZZA_DESCRIZIONE);
    return testo;
}

// Empties the shared record when no article is open. FlgPrezzo goes to 0 here, while CARICA_PLU
// starts a new article with 1.
void AZZERA_DATIPLU()
{
    DatiPluT& d = DatiPlu;
    d.Cod = 0;
    d.Descrizione1.clear();
    d.Descrizione2.clear();
    d.TestoGenerico.clear();
    d.FormatoBCR.clear();
    d.Lotto.clear();
    d.FlgPrezzo = 0;
    d.Prezzo = d.Tara = d.Sconto = 0;
    d.ModoVEN = d.CodMer = d.NumTasto = d.Reparto = d.GGScad = d.ModoScad = d.TipoBCR = d.TipoLotto = 0;
    d.IdTracciabilita = d.IdRicetta = d.IDEtichetta = d.IdNutrizionali = 0;
    d.Glassatura = d.GlassaturaTipo = 0;
}

// Loads article cod into DatiPlu. A code not in the table is no error: the record is blanked,
// keeps the code, and flgNuovo becomes true, which SALVA_PLU later turns into an added row.
void CARICA_PLU(int16_t cod, bool& flgNuovo)
{
    db::Cursor& c = cursorePlu();
    DatiPluT& d = DatiPlu;
    if (!c.seek(cod)) {
        flgNuovo = true;
        d = DatiPluT{};
        d.Cod = cod;
        d.FlgPrezzo = 1;
        d.CampiModificati = mascheraVuota();
        return;
    }
    // Filled apart and copied at the end: if reading a column throws, DatiPlu and flgNuovo keep
    // what they had, never a mix of two articles.
    DatiPluT n;
    n.Cod = int16_t(intero(c, "Cod"));
    n.Descrizione1 = testo(c, "Descrizione1");
    n.Descrizione2 = testo(c, "Descrizione2");
    n.TestoGenerico = testo(c, "TestoGenerico");
    n.Prezzo = singolo(c, "Prezzo");
    n.FlgPrezzo = int16_t(intero(c, "FlgPrezzo"));
    n.ModoVEN = int16_t(intero(c, "ModoVEN"));
    n.CodMer = int16_t(intero(c, "CodMer"));
    n.NumTasto = int16_t(intero(c, "NumTasto"));
    n.Tara = singolo(c, "Tara");
    n.Reparto = int16_t(intero(c, "Reparto"));
    n.Sconto = singolo(c, "Sconto");
    n.GGScad = int16_t(intero(c, "GGScad"));
    n.ModoScad = int16_t(intero(c, "ModoScad"));
    n.FormatoBCR = testo(c, "FormatoBCR");
    n.IdTracciabilita = int32_t(intero(c, "IdTracciabilita"));
    n.IdRicetta = int32_t(intero(c, "IdRicetta"));
    n.IDEtichetta = int32_t(intero(c, "IDEtichetta"));
    n.TipoBCR = int16_t(intero(c, "TipoBCR"));
    n.IdNutrizionali = int32_t(intero(c, "IdNutrizionali"));
    n.Lotto = testo(c, "Lotto");
    n.TipoLotto = int16_t(intero(c, "TipoLotto"));
    n.Glassatura = int32_t(intero(c, "Glassatura"));
    n.GlassaturaTipo = int32_t(intero(c, "GlassaturaTipo"));
    n.NumeroANI = int32_t(intero(c, "NumeroANI"));
    // A null mask becomes all zeros, so the record holds a mask of full length in that case too.
    n.CampiModificati = c.isNull(QStringLiteral("CampiModificati")) ? mascheraVuota()
                                                                      : testo(c, "CampiModificati");
    d = n;
    flgNuovo = false;
}

// Writes DatiPlu to the table. The order matters: the row is found, the stored values are compared
// with the new ones to build the mask, and only then is the row opened and overwritten. Afterwards
// nothing would be left to compare with.
void SALVA_PLU(bool flgNuovo)
{
    db::Cursor& c = cursorePlu();
    DatiPluT& d = DatiPlu;
    const QString descr1 = NORMALIZZA_TESTO(d.Descrizione1);
    const QString descr2 = NORMALIZZA_TESTO(d.Descrizione2);
    const QString generico = NORMALIZZA_TESTO(d.TestoGenerico);

    QString maschera;
    if (flgNuovo) {
        maschera = mascheraPiena();
    } else {
        // The article's own row, whatever another window left the cursor on.
        if (!c.seek(d.Cod))
            throw db::Error(db::ErrNoCurrentRow,
                            QStringLiteral("L'articolo %1 non e' piu' nell'archivio: e' stato eliminato da un'altra "
                                           "finestra o da un altro programma dopo che e' stato caricato. Per "
                                           "salvarlo di nuovo, ricaricarne il codice e riscriverlo.")
                                .arg(d.Cod));
        // Starts from the changes not yet sent. If the price was changed in an earlier save and
        // the tare is changed now, both positions end up as 1.
        maschera = mascheraInSospeso(c);
        // Positions count from 1, the string from 0. A mark is only ever set: a field put back to
        // its former value stays marked as long as the earlier change is pending.
        auto segna = [&maschera](int pos, bool diverso) {
            if (diverso)
                maschera[pos - 1] = QLatin1Char('1');
        };
        segna(MASK_DESCRIZIONE1, diversoTesto(c, "Descrizione1", descr1));
        segna(MASK_DESCRIZIONE2, diversoTesto(c, "Descrizione2", descr2));
        segna(MASK_FLGPREZZO, diversoIntero(c, "FlgPrezzo", d.FlgPrezzo));
        segna(MASK_CODMER, diversoIntero(c, "CodMer", d.CodMer));
        segna(MASK_PREZZO, diversoSingolo(c, "Prezzo", d.Prezzo));
        segna(MASK_REPARTO, diversoIntero(c, "Reparto", d.Reparto));
        segna(MASK_TARA, diversoSingolo(c, "Tara", d.Tara));
        segna(MASK_MODOVEN, diversoIntero(c, "ModoVEN", d.ModoVEN));
        segna(MASK_SCONTO, diversoSingolo(c, "Sconto", d.Sconto));
        segna(MASK_NUMTASTO, diversoIntero(c, "NumTasto", d.NumTasto));
        segna(MASK_TESTOGENERICO, diversoTesto(c, "TestoGenerico", generico));
        segna(MASK_GGSCAD, diversoIntero(c, "GGScad", d.GGScad));
        segna(MASK_MODOSCAD, diversoIntero(c, "ModoScad", d.ModoScad));
        segna(MASK_FORMATOBCR, diversoTesto(c, "FormatoBCR", d.FormatoBCR));
        segna(MASK_IDTRACCIABILITA, diversoIntero(c, "IdTracciabilita", d.IdTracciabilita));
        segna(MASK_IDRICETTA, diversoIntero(c, "IdRicetta", d.IdRicetta));
        segna(MASK_IDETICHETTA, diversoIntero(c, "IDEtichetta", d.IDEtichetta));
        segna(MASK_IDNUTRIZIONALI, diversoIntero(c, "IdNutrizionali", d.IdNutrizionali));
        segna(MASK_LOTTO, diversoTesto(c, "Lotto", d.Lotto));
        segna(MASK_TIPOLOTTO, diversoIntero(c, "TipoLotto", d.TipoLotto));
        segna(MASK_TIPOBCR, diversoIntero(c, "TipoBCR", d.TipoBCR));
        segna(MASK_GLASSATURA, diversoIntero(c, "Glassatura", d.Glassatura));
        segna(MASK_GLASSATURATIPO, diversoIntero(c, "GlassaturaTipo", d.GlassaturaTipo));
        segna(MASK_NUMEROANI, diversoIntero(c, "NumeroANI", d.NumeroANI));
    }

    // An empty text is stored as "0". DatiPlu itself takes the new value, whereas the three
    // descriptions are normalised in local copies and stay as typed.
    if (d.FormatoBCR.isEmpty())
        d.FormatoBCR = QStringLiteral("0");
    if (d.Lotto.isEmpty())
        d.Lotto = QStringLiteral("0");

    // Opens the pending row that the set calls fill. It stays outside the try because cancelUpdate
    // has something to drop only once this has succeeded.
    if (flgNuovo)
        c.addNew();
    else
        c.edit();
    try {
        // The code is written for a new row only; an existing one was found by it and keeps it.
        if (flgNuovo)
            c.set(QStringLiteral("Cod"), int(d.Cod));
        c.set(QStringLiteral("Descrizione1"), descr1);
        c.set(QStringLiteral("Descrizione2"), descr2);
        c.set(QStringLiteral("TestoGenerico"), generico);
        c.set(QStringLiteral("FlgPrezzo"), int(d.FlgPrezzo));
        c.set(QStringLiteral("CodMer"), int(d.CodMer));
        // Widening a float and narrowing it again gives the same float, so the next save sees no
        // false change.
        c.set(QStringLiteral("Prezzo"), double(d.Prezzo));
        c.set(QStringLiteral("Reparto"), int(d.Reparto));
        c.set(QStringLiteral("Tara"), double(d.Tara));
        c.set(QStringLiteral("ModoVEN"), int(d.ModoVEN));
        c.set(QStringLiteral("Sconto"), double(d.Sconto));
        c.set(QStringLiteral("NumTasto"), int(d.NumTasto));
        c.set(QStringLiteral("GGScad"), int(d.GGScad));
        c.set(QStringLiteral("ModoScad"), int(d.ModoScad));
        c.set(QStringLiteral("FormatoBCR"), d.FormatoBCR);
        c.set(QStringLiteral("IdTracciabilita"), d.IdTracciabilita);
        c.set(QStringLiteral("IdRicetta"), d.IdRicetta);
        c.set(QStringLiteral("IDEtichetta"), d.IDEtichetta);
        c.set(QStringLiteral("IdNutrizionali"), d.IdNutrizionali);
        c.set(QStringLiteral("Lotto"), d.Lotto);
        c.set(QStringLiteral("TipoLotto"), int(d.TipoLotto));
        c.set(QStringLiteral("TipoBCR"), int(d.TipoBCR));
        c.set(QStringLiteral("Glassatura"), d.Glassatura);
        c.set(QStringLiteral("GlassaturaTipo"), d.GlassaturaTipo);
        c.set(QStringLiteral("NumeroANI"), d.NumeroANI);
        // The mask and its flag go out in the same update, so mascheraInSospeso finds them in
        // agreement at the next save.
        c.set(QStringLiteral("CampiModificati"), maschera);
        c.set(QStringLiteral("FlgVariato"), 1);
        c.update();
    } catch (...) {
        // The pending row is dropped: the table keeps what it held.
        c.cancelUpdate();
        // Passed on so that the caller learns the article was not saved.
        throw;
    }
}

// Deletes the row whose code is in DatiPlu, wherever the cursor stood. If the row is already gone
// nothing happens.
void ELIMINA_PLU()
{
    db::Cursor& c = cursorePlu();
    if (c.seek(DatiPlu.Cod))
        c.remove();
}

// Returns the first unused code from inizio upwards, or 0 when none is left up to the limit. With
// 1, 2 and 4 in use, a search from 1 gives 3. The counter is an int, so the step past the limit
// cannot wrap as a 16-bit one might.
int16_t TROVA_CODICE_PLU(int16_t inizio, const std::function<void()>& attesa)
{
    for (int codice = inizio; codice <= CODICE_PLU_RICERCA_MAX; ++codice) {
        // The cursor is fetched anew at each step because attesa runs outside code in between,
        // which may have closed or replaced it.
        if (!cursorePlu().seek(codice))
            return int16_t(codice);
        if (attesa)
            attesa();
    }
    return 0;
}

// With no table open the answer is 0, not an error. The cursor is left on the last row, so whoever
// needs a given article must seek it afterwards.
int CONTA_RIGHE_PLU()
{
    db::Cursor* c = Archivio.PLU.get();
    if (!c)
        return 0;
    c->moveLast();
    // Both ends at once means that the table has no rows.
    if (c->eof() && c->bof())
        return 0;
    return c->recordCount();
}

// Reads the whole table with a query of its own, ordered by code, so the shared cursor does not
// move.
QList<RigaListaPlu> LEGGI_LISTA_PLU()
{
    const QString tabella = cursorePlu().table();
    // A table name cannot be bound as a parameter and goes into the SQL text, so anything that is
    // not a plain identifier is refused first.
    if (!db::isIdentifier(tabella))
        throw db::Error(db::ErrBadName, tabella);
    const QList<QVariantList> righe = baseDati().select(
        QStringLiteral("SELECT Cod, Descrizione1, Prezzo, IDEtichetta, FormatoBCR, NumTasto FROM %1 ORDER BY Cod")
            .arg(tabella));
    QList<RigaListaPlu> lista;
    lista.reserve(righe.size());
    // The positions follow the column order of the SELECT above; change the two together. A null
    // column turns into 0 or an empty text.
    for (const QVariantList& r : righe)
        lista.append({r.at(0).toLongLong(), r.at(1).toString(), float(r.at(2).toDouble()), r.at(3).toDouble(),
                      r.at(4).toString(), r.at(5).toLongLong()});
    return lista;
}

void SVUOTA_STAMPE() { baseDati().execute(QStringLiteral("DELETE FROM STAMPE")); }

// The line is bound as a parameter, so a quote in an article's name cannot break the statement.
void AGGIUNGI_RIGO_STAMPE(const QString& rigo)
{
    baseDati().execute(QStringLiteral("INSERT INTO STAMPE (Rigo, Valore) VALUES (?, ?)"), {rigo, 0});
}

namespace {

// Exactly n characters, cut or padded on the right: "PANE" in 6 becomes "PANE" and two blanks.
QString sinistra(const QString& t, int n) { return t.left(n).leftJustified(n, QLatin1Char(' ')); }
// Exactly n characters, aligned right. A text too long loses its beginning: "12345678" in 5
// becomes "45678".
QString destra(const QString& t, int n) { return t.size() > n ? t.right(n) : t.rightJustified(n, QLatin1Char(' ')); }

} // namespace

// Builds one print line of fixed columns, 82 characters in all: 10 + 30 + 10 + 10 + 2 + 15 + 5.
// Every piece has a set width, so a long name is cut and cannot push the numbers aside.
QString RIGA_STAMPA_PLU(const QString& codice, const QString& nome, const QString& prezzo,
                        const QString& eti, const QString& barcode, const QString& tasto)
{
    // The numbers as the list shows them, read with the shown separator.
    return sinistra(codice, 10) + sinistra(nome, 30) + destra(Format(NumeroLocale(prezzo), QStringLiteral("#0.00")), 10) +
           destra(Format(NumeroLocale(eti), QStringLiteral("00")), 10) + QStringLiteral("  ") + sinistra(barcode, 15) +
           destra(Format(NumeroLocale(tasto), QStringLiteral("#0")), 5);
}

// The widths differ from those of the rows so that the titles fit over the right-aligned numbers:
// "N. F.TO" starts at 53 and ends at 60, as the layout number does, and "BARCODE" starts at 62 in
// both. A change to the columns of RIGA_STAMPA_PLU needs one here.
QString INTESTAZIONE_STAMPA_PLU()
{
    return sinistra(QStringLiteral("CODICE"), 10) + sinistra(QStringLiteral("NOME"), 30) +
           sinistra(QStringLiteral("PREZZO"), 13) + sinistra(QStringLiteral("N. F.TO"), 9) +
           sinistra(QStringLiteral("BARCODE"), 18) + sinistra(QStringLiteral("TASTO"), 10);
}

} // namespace qz
