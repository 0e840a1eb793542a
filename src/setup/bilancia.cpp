/*
 * Moves a scale between its BILANCE row and a SchedaBilancia in memory, and keeps the counters'
 * slots in BANCHI in step with the scales. A load fills the record either from the row or from
 * defaults, and FlgNuova carries that outcome to the save, where it chooses between adding and
 * editing. The functions work through the shared Archivio cursors, so each seek moves the position
 * other code sees, and with the database closed the guards throw db::Error. Saving turns such
 * errors into a message box, while the other functions let them reach the caller.
 */
#include "bilancia.h"

#include <QStringList>
#include <QVariantList>
#include <exception>
#include <limits>

#include "ask.h"
#include "database.h"
#include "db.h"
#include "log.h"
#include "paths.h"
#include "util.h"

namespace qz {

const QString BARCODE_PREDEFINITO = QStringLiteral("2CCCCC0TTTTT");

namespace {

// Two digits with a leading zero, matching the numbered columns: col("IDBIL", 3) gives "IDBIL03".
QString nn(int i) { return QString::number(i).rightJustified(2, u'0'); }
QString col(const char* nome, int i) { return QLatin1String(nome) + nn(i); }

// A stored number into a 16-bit field, held at the field's limits.
int16_t corto(qint64 v)
{
    // A stored 40000 becomes 32767 here, where a bare cast would wrap it to -25536.
    if (v > std::numeric_limits<int16_t>::max())
        return std::numeric_limits<int16_t>::max();
    if (v < std::numeric_limits<int16_t>::min())
        return std::numeric_limits<int16_t>::min();
    return static_cast<int16_t>(v);
}

db::Database& archivio()
{
    if (!Archivio.DB)
        throw db::Error(db::ErrGeneric, QStringLiteral("Database non aperto"));
    return *Archivio.DB;
}

// Takes the pointer by reference only to test it: ownership stays with Archivio, and the returned
// cursor is valid only until the database is closed or reopened.
db::Cursor& cursore(std::unique_ptr<db::Cursor>& c)
{
    if (!c)
        throw db::Error(db::ErrGeneric, QStringLiteral("Database non aperto"));
    return *c;
}

// The thirty fixed texts with their attributes, column by column.
void testiFissi(const BilanciaCorrenteT& b, QStringList& colonne, QVariantList& valori)
{
    // Each text adds four names and four values in the same order. SALVA_BILANCIA pairs them by
    // position and CARICA_BILANCIA reads them back in steps of four, so a change to this order or
    // number must be made there too.
    for (int i = 1; i <= 30; ++i) {
        colonne << col("TestiFissi", i) << col("Allinea", i) << col("FlgBold", i) << col("Dimensioni", i);
        valori << b.TestiFissi[i] << b.Allinea[i] << b.FlgBold[i] << b.Dimensioni[i];
    }
}

} // namespace

void SVUOTA_BILANCIA(SchedaBilancia& s)
{
    BilanciaCorrenteT& b = s.B;
    // The whole record is replaced first, so fields not named below fall back to their initial
    // values instead of keeping those of the previous scale.
    b = BilanciaCorrenteT{};
    b.ID = 0;
    b.Modello = -1;
    b.NBanco = 0;
    b.NumLineeCima = 0;
    b.NumLineeInt = 0;
    b.NumeroMaxOP = 4;
    s.IP.clear();
    s.Porta = QStringLiteral("0");
    s.FlgNuova = false;
    s.FlgImmagine = false;
    s.Immagine.clear();
}

// Leaves FlgNuova as it finds it: CARICA_BILANCIA sets it before calling here.
void PREDEFINITI_BILANCIA(SchedaBilancia& s, int16_t banco)
{
    BilanciaCorrenteT& b = s.B;
    b = BilanciaCorrenteT{};
    static const char* const tracciabilita[10] = {"LOTTO", "Auricolare", "Categoria", "Nato in", "Eta",
                                                   "Allevato", "Macellato", "Cod. Macello", "Razza", ""};
    static const char* const nutrizionali[10] = {"Val. Energetico", "Grassi", "Grassi saturi", "Carboidrati",
                                                  "Zuccheri", "Proteine", "Fibre", "Sale", "", ""};
    // Fills texts 1 to 10 from the first list and 11 to 20 from the second: i = 1 puts "LOTTO" in
    // text 1 and "Val. Energetico" in text 11. Texts 26 to 30 are not assigned and stay as in a
    // fresh record.
    for (int i = 1; i <= 10; ++i) {
        b.TestiFissi[i] = QString::fromLatin1(tracciabilita[i - 1]);
        b.TestiFissi[10 + i] = QString::fromLatin1(nutrizionali[i - 1]);
    }
    b.TestiFissi[21] = QStringLiteral("ORBELA Srl");
    b.TestiFissi[22] = INDIRIZZO_COSTRUTTORE;
    b.TestiFissi[23] = CITTA_COSTRUTTORE;
    b.TestiFissi[24] = QStringLiteral("Bilance Elettroniche");
    b.TestiFissi[25] = QStringLiteral("Grazie per la preferenza");
    for (int i = 1; i <= 30; ++i) {
        b.Allinea[i] = i <= 20 ? 0 : 1;
        b.FlgBold[i] = 0;
        // Texts 1 to 20 get 0, text 21 gets 4 and texts 22 to 30 get 1.
        b.Dimensioni[i] = i <= 20 ? 0 : (i == 21 ? 4 : 1);
    }
    // Element 0 is only a filler, so that the index matches the fields numbered from 1.
    const int16_t corpo[6] = {0, 2, 1, 1, 1, 2};
    for (int i = 1; i <= 5; ++i) {
        b.CorpoBold[i] = 0;
        b.CorpoDimensioni[i] = corpo[i];
    }
    for (int i = 1; i <= 16; ++i)
        b.FlagBil[i] = (i == 4 || i == 5 || i == 6 || i == 13) ? 1 : 0;
    b.Barcode = BARCODE_PREDEFINITO;
    b.NumLineeInt = 6;
    b.NumLineeCima = 5;
    b.NumeroMaxOP = 4;
    b.Modello = 4;
    b.NBanco = banco == -1 ? StatoProgramma.BANCO : banco;
    b.ID = 0;
    s.FlgImmagine = false;
    s.Immagine.clear();
    s.IP = QStringLiteral("192.168.1.100");
    s.Porta = QStringLiteral("1001");
}

QString FILE_IMMAGINE_BILANCIA(int16_t id)
{
    // Scale 7 gives "00007LOGO.BMP".
    return inProgramFolder(QString::number(id).rightJustified(5, u'0') + QStringLiteral("LOGO.BMP"));
}

void CARICA_BILANCIA(SchedaBilancia& s, int16_t codice, int16_t banco)
{
    db::Cursor& c = cursore(Archivio.BILANCE);
    // With no such row the record keeps ID 0, not `codice`. SALVA_BILANCIA writes whatever B.ID
    // holds, so the number must be set before saving.
    if (!c.seek(codice)) {
        s.FlgNuova = true;
        PREDEFINITI_BILANCIA(s, banco);
        // The header lines and the sheet labels are the same in every scale:
        // a new one takes those already stored, which its save copies back.
        QStringList colonne;
        QVariantList valori;
        // Called here for the column names alone; the values it collects are not used.
        testiFissi(s.B, colonne, valori);
        const QList<QVariantList> righe = archivio().select(
            QStringLiteral("SELECT %1 FROM BILANCE ORDER BY ID LIMIT 1").arg(colonne.join(QStringLiteral(", "))));
        if (!righe.isEmpty()) {
            const QVariantList& r = righe.first();
            // k is the position of the text's first column in the row: text 3 starts at k = 8 and
            // its attributes are at 9, 10 and 11.
            for (int i = 1, k = 0; i <= 30; ++i, k += 4) {
                s.B.TestiFissi[i] = r.value(k).toString();
                s.B.Allinea[i] = corto(r.value(k + 1).toLongLong());
                s.B.FlgBold[i] = corto(r.value(k + 2).toLongLong());
                s.B.Dimensioni[i] = corto(r.value(k + 3).toLongLong());
            }
        }
        return;
    }
    s.FlgNuova = false;
    BilanciaCorrenteT& b = s.B;
    b.ID = corto(c.number(QStringLiteral("ID")));
    for (int i = 1; i <= 5; ++i) {
        b.CorpoBold[i] = corto(c.number(col("CorpoBold", i)));
        b.CorpoDimensioni[i] = corto(c.number(col("CorpoDimensioni", i)));
    }
    for (int i = 1; i <= 30; ++i) {
        b.TestiFissi[i] = c.text(col("TestiFissi", i));
        b.Allinea[i] = corto(c.number(col("Allinea", i)));
        b.FlgBold[i] = corto(c.number(col("FlgBold", i)));
        b.Dimensioni[i] = corto(c.number(col("Dimensioni", i)));
    }
    for (int i = 1; i <= 16; ++i)
        b.FlagBil[i] = corto(c.number(col("FlagBil", i)));
    // Only a Null takes the default template; an empty text stored in the row is kept as it is.
    b.Barcode = c.isNull(QStringLiteral("Barcode")) ? BARCODE_PREDEFINITO : c.text(QStringLiteral("Barcode"));
    s.IP = c.text(QStringLiteral("IP"));
    b.Modello = corto(c.number(QStringLiteral("Modello")));
    b.NBanco = corto(c.number(QStringLiteral("NBanco")));
    b.NumLineeCima = corto(c.number(QStringLiteral("NumLineeCima")));
    b.NumLineeInt = corto(c.number(QStringLiteral("NumLineeInt")));
    b.NumeroMaxOP = corto(c.number(QStringLiteral("NumeroMaxOP")));
    s.Porta = QString::number(c.number(QStringLiteral("Porta")));

    // Uses b.ID, so it must come after the ID has been read from the row.
    s.FlgImmagine = ESTRAI_IMMAGINE_DB(b.ID, FILE_IMMAGINE_BILANCIA(b.ID), true, &s.Immagine);
}

bool SALVA_BILANCIA(const SchedaBilancia& s)
{
    const BilanciaCorrenteT& b = s.B;
    // Fetched outside the try so that the handlers can reach the cursor. It may be null, in which
    // case cursore() throws inside the try and the user gets the box.
    db::Cursor* c = Archivio.BILANCE.get();
    bool scritta = false;
    try {
        db::Database& d = archivio();
        db::Cursor& bil = cursore(Archivio.BILANCE);
        {
            // The inner block ends the transaction before the picture is stored, so a picture that
            // fails cannot undo the rows.
            db::Transaction tx(d);
            // FlgNuova skips the seek: a record loaded as new is added, and never becomes an edit
            // of a row that has taken its number meanwhile.
            if (s.FlgNuova || !bil.seek(b.ID))
                bil.addNew();
            else
                bil.edit();
            bil.set(QStringLiteral("ID"), b.ID);
            for (int i = 1; i <= 5; ++i) {
                bil.set(col("CorpoBold", i), b.CorpoBold[i]);
                bil.set(col("CorpoDimensioni", i), b.CorpoDimensioni[i]);
            }
            for (int i = 1; i <= 30; ++i) {
                bil.set(col("TestiFissi", i), b.TestiFissi[i]);
                bil.set(col("Allinea", i), b.Allinea[i]);
                bil.set(col("FlgBold", i), b.FlgBold[i]);
                bil.set(col("Dimensioni", i), b.Dimensioni[i]);
            }
            for (int i = 1; i <= 16; ++i)
                bil.set(col("FlagBil", i), b.FlagBil[i]);
            bil.set(QStringLiteral("IP"), s.IP);
            bil.set(QStringLiteral("Modello"), b.Modello);
            bil.set(QStringLiteral("NBanco"), b.NBanco);
            bil.set(QStringLiteral("NumLineeCima"), b.NumLineeCima);
            bil.set(QStringLiteral("NumLineeInt"), b.NumLineeInt);
            bil.set(QStringLiteral("NumeroMaxOP"), b.NumeroMaxOP);
            bil.set(QStringLiteral("Porta"), s.Porta);
            bil.set(QStringLiteral("Barcode"), b.Barcode);
            bil.update();

            // The receipt header lines and the sheet labels are the same in
            // every scale of the database, whatever its counter.
            QStringList colonne;
            QVariantList valori;
            testiFissi(b, colonne, valori);
            // Each name becomes an assignment such as "TestiFissi01 = ?". The values already
            // follow the same order, and the ID goes last because its placeholder is in the WHERE
            // clause.
            for (QString& nome : colonne)
                nome += QStringLiteral(" = ?");
            valori << b.ID;
            d.execute(QStringLiteral("UPDATE BILANCE SET %1 WHERE ID <> ?").arg(colonne.join(QStringLiteral(", "))),
                      valori);
            tx.commit();
        }
        // Set only after the commit, so an error from the picture below still returns true.
        scritta = true;
        if (s.FlgImmagine && !s.Immagine.isEmpty())
            SALVA_DATI_IMMAGINE_DB(b.ID, s.Immagine, true);
    } catch (const db::Error& e) {
        // The cursor is shared: left in the middle of an edit, it would carry the failed changes
        // into its next use.
        if (c && c->editing())
            c->cancelUpdate();
        MsgBox(QStringLiteral("ERRORE!\n") + e.testo(), vbOKOnly, QStringLiteral("ERR N.") + QString::number(e.numero()),
               3);
        SCRIVI_LOG_TX(QStringLiteral("ERRORE"), e.testo());
    } catch (const std::exception& e) {
        if (c && c->editing())
            c->cancelUpdate();
        const QString testo = QString::fromLocal8Bit(e.what());
        MsgBox(QStringLiteral("ERRORE!\n") + testo, vbOKOnly, QStringLiteral("ERR N.") + QString::number(db::ErrGeneric),
               3);
        SCRIVI_LOG_TX(QStringLiteral("ERRORE"), testo);
    }
    // A row written stays written, also when its picture could not be stored.
    return scritta;
}

int16_t TROVA_BANCO_BILANCIA(int16_t id)
{
    // The slots follow IdBanco in the SELECT, so slot i is column i of the result. Free slots are
    // stored as 0, so the ID asked for must not be 0, or a free slot would match.
    QStringList slot;
    for (int i = 1; i <= 8; ++i)
        slot << col("IDBIL", i);
    const QList<QVariantList> righe = archivio().select(
        QStringLiteral("SELECT IdBanco, %1 FROM BANCHI ORDER BY IdBanco").arg(slot.join(QStringLiteral(", "))));
    for (const QVariantList& r : righe) {
        for (int i = 1; i <= 8; ++i) {
            const QVariant v = r.value(i);
            if (!v.isNull() && v.toLongLong() == id)
                return corto(r.value(0).toLongLong());
        }
    }
    return 0;
}

void ASSOCIA_BANCO(int16_t id, int16_t banco)
{
    // Keeps a scale in one counter at most. The return value is void, so a caller is not told when
    // nothing was assigned.
    if (TROVA_BANCO_BILANCIA(id) != 0)
        return;
    db::Cursor& c = cursore(Archivio.BANCHI);
    if (!c.seek(banco))
        return;
    for (int i = 1; i <= 8; ++i) {
        // The lowest free slot is taken: with 12, 0, 15 in the first three, the scale goes into
        // the second.
        if (c.number(col("IDBIL", i)) == 0) {
            c.edit();
            c.set(col("IDBIL", i), id);
            try {
                c.update();
            } catch (...) {
                // Ends the pending edit on the shared cursor, then passes the error on so that a
                // caller's transaction does not reach its commit.
                c.cancelUpdate();
                throw;
            }
            return;
        }
    }
}

void DISSOCIA_BANCO(int16_t id)
{
    const int16_t banco = TROVA_BANCO_BILANCIA(id);
    db::Cursor& c = cursore(Archivio.BANCHI);
    // A scale that no counter lists gives 0, while new counters are numbered from 1, so the seek
    // finds nothing and the function ends here.
    if (!c.seek(banco))
        return;
    // Goes on after a match, so a scale repeated in this counter's slots is cleared from all of
    // them. Each match is its own update.
    for (int i = 1; i <= 8; ++i) {
        if (!c.isNull(col("IDBIL", i)) && c.number(col("IDBIL", i)) == id) {
            c.edit();
            c.set(col("IDBIL", i), 0);
            try {
                c.update();
            } catch (...) {
                c.cancelUpdate();
                throw;
            }
        }
    }
}

void ELIMINA_BILANCIA(int16_t id)
{
    // Does not touch the slots in BANCHI; DISSOCIA_ED_ELIMINA_BILANCIA is the call that clears
    // those as well.
    db::Cursor& c = cursore(Archivio.BILANCE);
    if (c.seek(id))
        c.remove();
    // A later scale with this number starts without the picture.
    CANCELLA_IMMAGINE_DB(id, true);
}

void DISSOCIA_ED_ELIMINA_BILANCIA(int16_t id)
{
    // An error in either step leaves before the commit, so a slot is not freed while its scale
    // remains.
    db::Transaction tx(archivio());
    DISSOCIA_BANCO(id);
    ELIMINA_BILANCIA(id);
    tx.commit();
}

bool VERIFICA_IP_DOPPIO(int16_t id, int16_t banco, const QString& indirizzo)
{
    if (Setting.FLG_DISABLE_CHECKIP)
        return false;
    const QList<QVariantList> righe =
        archivio().select(QStringLiteral("SELECT ID, NBanco, IP FROM BILANCE ORDER BY ID"));
    for (const QVariantList& r : righe) {
        // A Null column equals nothing.
        if (r.value(0).isNull() || r.value(1).isNull() || r.value(2).isNull())
            continue;
        // The scale's own row is left out, so saving it again with the same address is no
        // duplicate. The comparison is done here on the text, so case and spaces count.
        if (r.value(1).toLongLong() == banco && r.value(0).toLongLong() != id && r.value(2).toString() == indirizzo)
            return true;
    }
    return false;
}

int16_t TROVA_CODICE()
{
    const QList<QVariantList> righe = archivio().select(
        QStringLiteral("SELECT ID FROM BILANCE WHERE ID BETWEEN 1 AND 30000 ORDER BY ID"));
    // Walks the sorted IDs while they match the expected number. With 1, 2 and 4 stored, libero
    // goes to 2, then 3, and the 4 stops the loop with 3 as the result. A repeated ID is below
    // libero and is skipped.
    int16_t libero = 1;
    for (const QVariantList& r : righe) {
        const qint64 v = r.value(0).toLongLong();
        if (v < libero)
            continue;
        if (v > libero)
            break;
        ++libero;
    }
    // With all the numbers taken libero ends at 30001, which still fits 16 bits, and is turned
    // into 0.
    const int16_t risultato = libero > 30000 ? 0 : libero;
    SCRIVI_LOG_TX(QStringLiteral("TROVA_CODICE"), QStringLiteral("Codice Trovato = %1").arg(risultato));
    return risultato;
}

int16_t CONTA_RIGHE_BILANCE()
{
    // A count above 32767 is reported as 32767.
    return corto(archivio().scalar(QStringLiteral("SELECT COUNT(*) FROM BILANCE")).toLongLong());
}

} // namespace qz
