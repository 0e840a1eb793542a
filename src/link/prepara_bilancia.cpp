// Scale settings, the scale's picture, operator names and tares.
#include <QCoreApplication>

#include "cp1252.h"
#include "database.h"
#include "link.h"
#include "prepara.h"
#include "protocollo.h"
#include "state.h"
#include "vb.h"

namespace qz {

using namespace protocollo;

// Queues the settings of one scale, its picture group and its operator names, and routes each
// request kind to its builder. PREPARA_RICHIESTA empties the queues, picks the builder and counts
// what ended up in MESSTX. The settings builders share the cursor Archivio.BILANCE: trovaBilancia
// must have placed it on the scale before a column is read, and that row's NBanco then leads to
// the operator names in Archivio.BANCHI. CodaInTransazione wraps the appends; when a transaction
// is already open, its owner does the commit.
CodaInTransazione::CodaInTransazione()
{
    if (Archivio.DB && !Archivio.DB->inTransaction()) {
        Archivio.DB->begin();
        mia_ = true;
    }
}

CodaInTransazione::~CodaInTransazione()
{
    if (!mia_ || !Archivio.DB)
        return;
    // An exception leaving a destructor ends the program, so db::Error stops here; after a failed
    // commit the rollback tries to close the transaction rather than leave it open for the next
    // builder.
    try {
        Archivio.DB->commit();
    } catch (const db::Error&) {
        try {
            Archivio.DB->rollback();
        } catch (const db::Error&) {
        }
    }
}

QByteArray CODICE_LINEE(int n)
{
    // The digit is one below the count: 2 gives "1" and 10 gives "9". Counts of 0, 1, 11 or below
    // zero give "0", so the code stays one byte wide.
    if (n >= 2 && n <= 10)
        return QByteArray(1, static_cast<char>('0' + n - 1));
    return QByteArrayLiteral("0");
}

QByteArray MARCA_LOGO(int16_t idBilancia)
{
    // Byte 0 begins no message of the protocol, so the marker cannot be
    // mistaken for one.
    return QByteArray(1, '\0') + QByteArray::number(idBilancia).rightJustified(5, '0') + "TXBIL.BMP";
}

bool E_MARCA_LOGO(const QByteArray& riga)
{
    // Ten bytes is the leading zero byte plus the nine of the name; the size test also comes first
    // so that riga[0] is not read on an empty row. The digits between are not checked.
    return riga.size() >= 10 && riga[0] == '\0' && riga.endsWith("TXBIL.BMP");
}

bool E_GRUPPO_LOGO(const QByteArray& riga1, const QByteArray& riga2, const QByteArray& riga3)
{
    return riga1 == comandoBreve(COMANDO_P) && E_MARCA_LOGO(riga2) && riga3 == comandoBreve(COMANDO_R);
}

namespace {

QString col(const char* nome, int n)
{
    // Column numbers are padded to two digits: col("NomeOP", 1) is "NomeOP01", col("Allinea", 21)
    // is "Allinea21".
    return QLatin1String(nome) + QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
}

void accodaOperatori(db::Cursor& banco, const QByteArray& prefisso)
{
    // The index in the message runs from 0 to 7 while the columns run from NomeOP01 to NomeOP08.
    for (int i = 0; i < 8; ++i)
        ACCODA_MESSTX(frameImpostazione(MESS_OPZIONI, 2, OP_SCRIVI, prefisso + numero(i),
                                        testoZeri(banco.text(col("NomeOP", i + 1)), 10)));
}

// Seeks the scale; false when BILANCE is empty or holds no such scale.
bool trovaBilancia(int16_t idBilancia)
{
    // A closed archive is an error, while an unknown scale is only false, which callers take as
    // nothing to queue.
    if (!Archivio.BILANCE)
        throw db::Error(db::ErrGeneric, QStringLiteral("Archivio non aperto"));
    if (Archivio.BILANCE->recordCount() == 0)
        return false;
    return Archivio.BILANCE->seek(idBilancia);
}

} // namespace

void PREPARA_DATI_BILANCIA(int16_t idBilancia, int prefisso, int parte)
{
    if (!trovaBilancia(idBilancia))
        return;
    db::Cursor& b = *Archivio.BILANCE;
    const QByteArray pre = numero(prefisso);
    const bool tutto = parte == 99;

    // The picture file is written before the queue, on its own connection.
    if (tutto || parte == TIPO_LOGO_BILANCIA)
        ESTRAI_IMMAGINE_DB(idBilancia, FILE_LOGO_BILANCIA(idBilancia), true);
    // Seeks again after the extraction, so that the reads below do not depend on where the shared
    // cursor was left.
    b.seek(idBilancia);
    const int16_t nBanco = static_cast<int16_t>(b.number(QStringLiteral("NBanco")));

    // Opened only after the extraction, so this guard holds no transaction of its own while the
    // other connection works on the picture.
    CodaInTransazione tx;
    if (tutto || parte == TIPO_INTESTAZIONE) {
        // The payload is five bytes: two line codes with a fixed '0' between them, then two zero
        // bytes. NumLineeInt 3 and NumLineeCima 1 give "2", "0", "0" and the zero bytes.
        QByteArray conteggi = CODICE_LINEE(static_cast<int>(b.number(QStringLiteral("NumLineeInt"))));
        conteggi += '0';
        conteggi += CODICE_LINEE(static_cast<int>(b.number(QStringLiteral("NumLineeCima"))));
        conteggi += QByteArray(2, '\0');
        ACCODA_MESSTX(frameImpostazione(MESS_INTESTAZIONE, 3, OP_SCRIVI, pre, conteggi));
        for (int i = 0; i < 10; ++i) {
            const int n = 21 + i;
            QByteArray payload = numero(b.number(col("Allinea", n)));
            payload += numero(b.number(col("FlgBold", n)));
            payload += numero(b.number(col("Dimensioni", n)));
            payload += testoZeri(b.text(col("TestiFissi", n)), 26);
            ACCODA_MESSTX(frameImpostazione(MESS_INTESTAZIONE, 2, OP_SCRIVI, pre + numero(i), payload));
        }
    }
    if (tutto || parte == TIPO_CORPO) {
        for (int i = 0; i < 5; ++i) {
            QByteArray payload = numero(b.number(col("CorpoBold", i + 1)));
            payload += numero(b.number(col("CorpoDimensioni", i + 1)));
            ACCODA_MESSTX(frameImpostazione(MESS_INTESTAZIONE, 4, OP_SCRIVI, pre + numero(i), payload));
        }
    }
    if (tutto || parte == TIPO_OPZIONI) {
        // The flags are joined in column order, 01 to 16, so a flag is known only by its place in
        // the payload.
        QByteArray flag;
        for (int i = 1; i <= 16; ++i)
            flag += numero(b.number(col("FlagBil", i)));
        ACCODA_MESSTX(frameImpostazione(MESS_OPZIONI, 3, OP_SCRIVI, pre + "0", flag));
        ACCODA_MESSTX(frameImpostazione(MESS_OPZIONI, 1, OP_SCRIVI, pre + "0",
                                        toCp1252(b.text(QStringLiteral("Barcode")))));
    }
    if (tutto || parte == TIPO_TESTI_FISSI) {
        for (int i = 0; i < 10; ++i)
            ACCODA_MESSTX(frameTestoFisso(MESS_TESTI_FISSI_1, i,
                                          testoZeri(Trim(b.text(col("TestiFissi", 1 + i))), 16)));
        for (int i = 0; i < 10; ++i)
            ACCODA_MESSTX(frameTestoFisso(MESS_TESTI_FISSI_2, i,
                                          testoZeri(Trim(b.text(col("TestiFissi", 11 + i))), 16)));
    }
    if (tutto || parte == TIPO_LOGO_BILANCIA) {
        // The three rows must stay adjacent and in this order, or E_GRUPPO_LOGO does not recognise
        // them. They are queued even when no picture was extracted.
        ACCODA_MESSTX(comandoBreve(COMANDO_P));
        ACCODA_MESSTX(MARCA_LOGO(idBilancia));
        ACCODA_MESSTX(comandoBreve(COMANDO_R));
    }
    // Operator names go only with the whole set. A counter missing from BANCHI adds no rows; a
    // closed BANCHI throws, and the rows queued above are still committed by the guard.
    if (tutto) {
        if (!Archivio.BANCHI)
            throw db::Error(db::ErrGeneric, QStringLiteral("Archivio non aperto"));
        if (Archivio.BANCHI->seek(nBanco))
            accodaOperatori(*Archivio.BANCHI, pre);
    }
}

void PREPARA_OPERATORI(int16_t idBilancia, int prefisso)
{
    if (!trovaBilancia(idBilancia))
        return;
    const int16_t nBanco = static_cast<int16_t>(Archivio.BILANCE->number(QStringLiteral("NBanco")));
    // Emptied only once the scale is found: an unknown scale leaves the queues untouched, an
    // unknown counter leaves them empty.
    SVUOTA_MESSAGGI();
    if (!Archivio.BANCHI)
        throw db::Error(db::ErrGeneric, QStringLiteral("Archivio non aperto"));
    if (!Archivio.BANCHI->seek(nBanco))
        return;
    CodaInTransazione tx;
    accodaOperatori(*Archivio.BANCHI, numero(prefisso));
}

void PREPARA_TARE(int16_t idBilancia)
{
    if (trovaBilancia(idBilancia))
        SVUOTA_MESSAGGI();
}

int PREPARA_RICHIESTA(int16_t tipo, int32_t selezione, int16_t idBilancia, int16_t modello,
                      const bool& stop)
{
    // Emptying first makes the final count belong to this request alone: an unknown kind, or a
    // builder that finds no records, returns 0.
    SVUOTA_MESSAGGI();
    switch (tipo) {
    case TIPO_LOTTI:
        PREPARA_LOTTI(selezione, stop);
        break;
    case TIPO_NUTRIZIONALI:
        PREPARA_NUTRIZIONALI(selezione, modello, stop);
        break;
    case TIPO_RICETTE:
        PREPARA_RICETTE(selezione, stop);
        break;
    case TIPO_PLU:
        PREPARA_PLU(selezione, stop);
        break;
    case TIPO_DATI_BILANCIA:
        PREPARA_DATI_BILANCIA(idBilancia, 0, 99);
        break;
    case TIPO_INTESTAZIONE:
    case TIPO_CORPO:
    case TIPO_OPZIONI:
    case TIPO_TESTI_FISSI:
    case TIPO_LOGO_BILANCIA:
        // For these kinds the request number itself is the part number that PREPARA_DATI_BILANCIA
        // compares against.
        PREPARA_DATI_BILANCIA(idBilancia, 0, tipo);
        break;
    case TIPO_OPERATORI:
        PREPARA_OPERATORI(idBilancia, 0);
        break;
    case TIPO_TARE:
        PREPARA_TARE(idBilancia);
        break;
    default:
        break;
    }
    // Counted in the table after the builder's guard has ended, so a stopped build, which empties
    // the queues, gives 0.
    return static_cast<int>(Archivio.DB->scalar(QStringLiteral("SELECT COUNT(*) FROM MESSTX")).toLongLong());
}

} // namespace qz
