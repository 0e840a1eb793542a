// Reception: the read requests, the answer rules and the item loop.
#include "ricezione.h"

#include <QElapsedTimer>
#include <QVariant>

#include "database.h"
#include "db.h"
#include "link.h"
#include "log.h"
#include "prepara.h"
#include "protocollo.h"
#include "state.h"

namespace qz {

using namespace protocollo;

namespace {

// Record read request: type, sub, key, "R", CR LF.
QByteArray lettura(uint8_t tipo, uint8_t sub, int32_t codice)
{
    return frameRecord(tipo, sub, codice, OP_LEGGI);
}

// How long an item's exchange is watched, after its last answer, for an
// answer that comes twice.
constexpr int kAttesaResiduiMs = 20;

// PLU fields in the order they are asked; the price comes first (the probe).
constexpr uint8_t kSubPlu[] = {1, 2, 4, 5, 6, 7, 8, 9, 16, 17, 18, 20, 23, 24, 32, 21, 22, 25, 34, 19, 28, 29};

void accodaTutte(const QList<QByteArray>& richieste)
{
    for (const QByteArray& r : richieste)
        ACCODA_MESSRX(r, QByteArray());
}

// The PLU fields the scale answers with digits.
bool campoNumerico(const QByteArray& richiesta)
{
    if (richiesta.size() < 2 || static_cast<uint8_t>(richiesta.at(0)) != MESS_PLU)
        return false;
    switch (static_cast<uint8_t>(richiesta.at(1))) {
    case 1: case 2: case 5: case 6: case 7: case 9: case 16: case 17: case 18:
    case 20: case 21: case 25: case 28: case 29: return true;
    default: return false;
    }
}

// Digits with blanks around them, at least one digit.
bool cifreTraSpazi(const QByteArray& t)
{
    qsizetype da = 0, a = t.size();
    while (da < a && t.at(da) == ' ')
        ++da;
    while (a > da && t.at(a - 1) == ' ')
        --a;
    if (da == a)
        return false;
    for (qsizetype i = da; i < a; ++i)
        if (t.at(i) < '0' || t.at(i) > '9')
            return false;
    return true;
}

// Digits or blanks only.
bool cifreOSpazi(const QByteArray& t)
{
    for (const char c : t)
        if (c != ' ' && (c < '0' || c > '9'))
            return false;
    return true;
}

// A totals record: the key (PLU: 5 characters, then 16 of description;
// operator: 10), then its figures, whole; the key must be the one asked.
FormaRiga recordTotali(uint8_t sub, int codice, const QByteArray& testo)
{
    const int chiave = sub == 1 ? 10 : 5;
    const int lunghezza = sub == 1 ? 65 : 62;
    const int figure = sub == 1 ? 10 : 21;
    if (testo.size() < lunghezza || !cifreTraSpazi(testo.left(chiave)) || !cifreOSpazi(testo.mid(figure, lunghezza - figure)))
        return FormaRiga::Estranea;
    return testo.left(chiave).trimmed().toLongLong() == codice ? FormaRiga::Buona : FormaRiga::AltraChiave;
}

// The scale settings rows: the positions read as numbers hold digits.
bool rigaBilancia(uint8_t tipo, uint8_t sub, const QByteArray& t)
{
    auto cifra = [&t](int pos) { return t.size() >= pos && t.at(pos - 1) >= '0' && t.at(pos - 1) <= '9'; };
    if (tipo == MESS_INTESTAZIONE && sub == 3)
        return cifra(1) && cifra(3);
    if (tipo == MESS_INTESTAZIONE && sub == 2)
        return cifra(1) && cifra(2) && cifra(3);
    if (tipo == MESS_INTESTAZIONE && sub == 4)
        return cifra(1) && cifra(2);
    if (tipo == MESS_OPZIONI && sub == 3)
        return !t.isEmpty() && cifreOSpazi(t.left(16)) && cifra(1);
    return true;
}

// A recipe's attribute cells: bit codes 0 to 15, as bytes or as the
// characters "0" to "?" (48 + code), or blank.
bool celleAttributi(const QByteArray& t)
{
    for (const char c : t) {
        const auto b = static_cast<unsigned char>(c);
        if (b > 15 && (b < 48 || b > 63) && c != ' ')
            return false;
    }
    return true;
}

bool tipoTotali(int16_t tipo) { return tipo >= TIPO_PARZIALI_BANCO && tipo <= TIPO_PARZIALI_OPERATORI; }

int numeroRicette()
{
    // The highest recipe code the program works with (500 or 2000).
    return Setting.NUM_RICETTE > 0 ? Setting.NUM_RICETTE : 500;
}

} // namespace

QList<QByteArray> RICHIESTE_PLU(int32_t codice)
{
    QList<QByteArray> out;
    for (uint8_t s : kSubPlu)
        out << lettura(MESS_PLU, s, codice);
    return out;
}

QList<QByteArray> RICHIESTE_LOTTI(int32_t codice)
{
    QList<QByteArray> out;
    for (int k = 0; k < 10; ++k)
        out << lettura(MESS_LOTTI, uint8_t(48 + k), codice);
    return out;
}

QList<QByteArray> RICHIESTE_NUTRIZIONALI(int32_t codice)
{
    // Rows of 40 characters are read back through the same type.
    QList<QByteArray> out;
    for (int k = 0; k < 10; ++k)
        out << lettura(MESS_NUTRIZIONALI, uint8_t(48 + k), codice);
    return out;
}

QList<QByteArray> RICHIESTE_RICETTE(int32_t codice)
{
    QList<QByteArray> out;
    out << lettura(MESS_RICETTE_TESTO, 'd', codice);
    for (int b = 48; b <= 83; ++b)
        out << lettura(MESS_RICETTE_ATTRIBUTI, uint8_t(b), codice);
    for (int b = 48; b <= 83; ++b)
        out << lettura(MESS_RICETTE_TESTO, uint8_t(b), codice);
    return out;
}

QByteArray RICHIESTA_BILANCIA(int n)
{
    if (n == 1)
        return frameImpostazione(MESS_INTESTAZIONE, 3, OP_LEGGI, "00");
    if (n >= 2 && n <= 11)
        return frameImpostazione(MESS_INTESTAZIONE, 2, OP_LEGGI, "0" + QByteArray::number(n - 2));
    if (n >= 12 && n <= 17)
        return frameImpostazione(MESS_INTESTAZIONE, 4, OP_LEGGI, "0" + QByteArray::number(n - 12));
    if (n == 18)
        return frameImpostazione(MESS_OPZIONI, 1, OP_LEGGI, "00");
    if (n == 19)
        return frameImpostazione(MESS_OPZIONI, 3, OP_LEGGI, "00");
    return {};
}

QByteArray RICHIESTA_TOTALI(int16_t n, int16_t azzera)
{
    const char op = azzera != 0 ? OP_CANCELLA : OP_LEGGI;
    if (n > 2000)
        return frameRecord(MESS_TOTALI, 1, n - 2000, op);
    return frameRecord(MESS_TOTALI, 2, n, op);
}

QList<QByteArray> RICHIESTE_ELEMENTO(int16_t tipo, int n)
{
    switch (tipo) {
    case TIPO_LOTTI: return RICHIESTE_LOTTI(n);
    case TIPO_NUTRIZIONALI: return RICHIESTE_NUTRIZIONALI(n);
    case TIPO_RICETTE: return RICHIESTE_RICETTE(n);
    case TIPO_PLU: return RICHIESTE_PLU(n);
    case TIPO_DATI_BILANCIA: return {RICHIESTA_BILANCIA(n)};
    case TIPO_PARZIALI_BANCO: return {RICHIESTA_TOTALI(int16_t(n), 0)};
    case TIPO_TOTALI_BANCO: return {RICHIESTA_TOTALI(int16_t(n), 1)};
    case TIPO_TOTALI_OPERATORI: return {RICHIESTA_TOTALI(int16_t(2000 + n), 1)};
    case TIPO_PARZIALI_OPERATORI: return {RICHIESTA_TOTALI(int16_t(2000 + n), 0)};
    default: return {};
    }
}

const QList<int16_t>& TIPI_RICEZIONE()
{
    static const QList<int16_t> tipi{TIPO_PLU,           TIPO_RICETTE,        TIPO_LOTTI,
                                     TIPO_NUTRIZIONALI,  TIPO_DATI_BILANCIA,  TIPO_PARZIALI_BANCO,
                                     TIPO_TOTALI_BANCO,  TIPO_TOTALI_OPERATORI, TIPO_PARZIALI_OPERATORI};
    return tipi;
}

void ACCODA_RICHIESTE_PLU(int32_t codice) { accodaTutte(RICHIESTE_PLU(codice)); }
void ACCODA_RICHIESTE_LOTTI(int32_t codice) { accodaTutte(RICHIESTE_LOTTI(codice)); }
void ACCODA_RICHIESTE_NUTRIZIONALI(int32_t codice) { accodaTutte(RICHIESTE_NUTRIZIONALI(codice)); }
void ACCODA_RICHIESTE_RICETTE(int32_t codice) { accodaTutte(RICHIESTE_RICETTE(codice)); }

void ACCODA_RICHIESTE_BILANCIA(int n)
{
    const QByteArray r = RICHIESTA_BILANCIA(n);
    if (!r.isEmpty())
        ACCODA_MESSRX(r, QByteArray());
}

void ACCODA_RICHIESTA_TOTALI(int16_t n, int16_t azzera) { ACCODA_MESSRX(RICHIESTA_TOTALI(n, azzera), QByteArray()); }

bool RISPOSTA_VUOTA(const QByteArray& risposta)
{
    if (risposta.isEmpty())
        return true;
    if (ESITO_ERRORE(risposta))
        return true;
    return risposta.size() >= 2 && risposta.at(0) == '\0' && risposta.at(1) == '\0';
}

QByteArray RISPOSTA_DA_MEMORIZZARE(const QByteArray& risposta)
{
    if (risposta.size() < 3)
        return QByteArrayLiteral("E1  ");
    // The answer ends at its CR LF; bytes that came after it belong to no
    // request. An answer cut short by the wait has no CR LF to drop.
    const qsizetype fine = risposta.indexOf("\r\n");
    return fine < 0 ? risposta : risposta.left(fine);
}

void MEMORIZZA_RISPOSTA(qint64 idmess, const QByteArray& risposta)
{
    if (!Archivio.DB)
        throw db::Error(db::ErrGeneric, QStringLiteral("Archivio non aperto"));
    Archivio.DB->execute(QStringLiteral("UPDATE MESSRX SET Risposta = ? WHERE Idmess = ?"),
                         {queueText(risposta.left(250)), idmess});
}

int NUMERO_ELEMENTI(int16_t tipo)
{
    switch (tipo) {
    case TIPO_LOTTI:
    case TIPO_NUTRIZIONALI: return 500;
    case TIPO_RICETTE: return numeroRicette();
    case TIPO_PLU: return 2000;
    case TIPO_DATI_BILANCIA: return 19;
    case TIPO_PARZIALI_BANCO:
    case TIPO_TOTALI_BANCO: return 2000;
    case TIPO_TOTALI_OPERATORI:
    case TIPO_PARZIALI_OPERATORI: return 9;
    default: return 0;
    }
}

int MASSIMO_AVANZAMENTO(int16_t tipo)
{
    switch (tipo) {
    case TIPO_LOTTI:
    case TIPO_NUTRIZIONALI: return 501;
    case TIPO_RICETTE: return numeroRicette() + 1;
    case TIPO_PLU: return 2001;
    case TIPO_DATI_BILANCIA: return 101;
    case TIPO_PARZIALI_BANCO:
    case TIPO_TOTALI_BANCO: return 2010;
    case TIPO_TOTALI_OPERATORI:
    case TIPO_PARZIALI_OPERATORI: return 10;
    default: return 0;
    }
}

void ELABORA_ELEMENTO(const QList<qint64>& idmess, const QList<QByteArray>& risposte,
                      const std::function<void()>& eventi)
{
    if (!Archivio.DB)
        throw db::Error(db::ErrGeneric, QStringLiteral("Archivio non aperto"));
    db::Transaction t(*Archivio.DB);
    for (qsizetype i = 0; i < idmess.size() && i < risposte.size(); ++i)
        MEMORIZZA_RISPOSTA(idmess.at(i), RISPOSTA_DA_MEMORIZZARE(risposte.at(i)));
    ELABORA_RISPOSTE(eventi);
    t.commit();
}

ControlloForma FORMA_RISPOSTA(const QByteArray& richiesta)
{
    return [richiesta](const QByteArray& riga) {
        if (RISPOSTA_VUOTA(riga) || richiesta.size() < 2)
            return FormaRiga::Buona;
        const auto tipo = static_cast<uint8_t>(richiesta.at(0));
        const auto sub = static_cast<uint8_t>(richiesta.at(1));
        if (tipo == MESS_TOTALI)
            return recordTotali(sub, richiesta.mid(2, 6).toInt(), riga);
        bool buona = true;
        if (campoNumerico(richiesta))
            buona = cifreTraSpazi(riga);
        else if (tipo == MESS_INTESTAZIONE || tipo == MESS_OPZIONI)
            buona = rigaBilancia(tipo, sub, riga);
        else if (tipo == MESS_RICETTE_TESTO && sub == 'd')
            buona = riga.size() == 1; // one code, 1 to 3 known
        else if (tipo == MESS_RICETTE_ATTRIBUTI)
            buona = celleAttributi(riga);
        return buona ? FormaRiga::Buona : FormaRiga::Estranea;
    };
}

namespace {

// Stores one totals record on its own: read (and maybe zeroed) on the scale,
// it exists nowhere else, and a queue row that cannot be written must not
// take it back. The previous partials go with the first answer, in its
// transaction. False (the reason in `errore`) when the database refused it.
bool salvaTotali(int16_t tipo, bool primaRisposta, const QByteArray& risposta, QString& errore)
{
    db::Database& dbase = *Archivio.DB;
    const bool parziali = tipo == TIPO_PARZIALI_BANCO || tipo == TIPO_PARZIALI_OPERATORI;
    try {
        db::Transaction t(dbase);
        if (parziali && primaRisposta)
            dbase.execute(tipo == TIPO_PARZIALI_BANCO ? QStringLiteral("DELETE FROM VENDPLUTEMP")
                                                      : QStringLiteral("DELETE FROM VENDOPTEMP"));
        if (!RISPOSTA_VUOTA(risposta)) {
            const int16_t parziale = parziali ? -1 : 0;
            if (tipo == TIPO_PARZIALI_BANCO || tipo == TIPO_TOTALI_BANCO)
                SALVA_TOTALI_PLU(parziale, risposta, true);
            else
                SALVA_TOTALI_OPERATORE(parziale, risposta, true);
        }
        t.commit();
    } catch (const db::Error& e) {
        errore = e.testo();
        return false;
    }
    return true;
}

} // namespace

QString ETICHETTA_AZZERATO(int codice) { return QStringLiteral("AZ%1").arg(codice, 5, 10, QLatin1Char('0')); }

bool RICEVI_ELEMENTO(int16_t tipo, int n, int& ricevuti, const std::function<void()>& accodato,
                     const std::function<void()>& eventi, EsitoRicezione* esito, const bool* stop)
{
    if (!Archivio.DB)
        throw db::Error(db::ErrGeneric, QStringLiteral("Archivio non aperto"));
    db::Database& dbase = *Archivio.DB;
    EsitoRicezione locale;
    EsitoRicezione& e = esito ? *esito : locale;
    {
        CodaInTransazione coda;
        SVUOTA_MESSAGGI();
        for (const QByteArray& r : RICHIESTE_ELEMENTO(tipo, n))
            if (!r.isEmpty())
                ACCODA_MESSRX(r, QByteArray());
    }
    if (accodato)
        accodato();

    QList<qint64> idmess;
    QList<QByteArray> richieste;
    for (const QVariantList& r : dbase.select(QStringLiteral("SELECT Idmess, Testo FROM MESSRX ORDER BY Idmess"))) {
        idmess << r.value(0).toLongLong();
        richieste << queueBytes(r.value(1).toString());
    }
    if (richieste.isEmpty())
        return false;

    const RispostaScala sonda = CHIEDI_RISPOSTA(richieste.first(), FORMA_RISPOSTA(richieste.first()));
    const bool primaRisposta = e.risposte == 0;
    e.annota(sonda, n);

    if (tipoTotali(tipo)) {
        const bool azzera = tipo == TIPO_TOTALI_BANCO || tipo == TIPO_TOTALI_OPERATORI;
        // Zeroed on the scale, the record exists only in these bytes: they
        // are in the trace log before anything reads them.
        if (azzera && !sonda.grezza.isEmpty())
            SCRIVI_LOG_TX_BYTES(ETICHETTA_AZZERATO(n), sonda.grezza);
        QString errore;
        if (sonda.buona() && salvaTotali(tipo, primaRisposta, sonda.completa(), errore)) {
            if (RISPOSTA_VUOTA(sonda.riga))
                return false;
            ++ricevuti;
            // The record is stored: a queue row that cannot take its copy
            // ends the run, and takes nothing back.
            MEMORIZZA_RISPOSTA(idmess.first(), sonda.completa());
            return true;
        }
        if (!errore.isEmpty()) {
            e.erroreArchivio = errore;
            SCRIVI_LOG_TX(QStringLiteral("ERRORE"), errore);
        }
        if (azzera) {
            e.nonMemorizzati << n;
            if (sonda.esito == EsitoRisposta::Estranea)
                e.rifiutati << n;
            SCRIVI_LOG_TX(QStringLiteral("ERRORE"), QStringLiteral("Totali non memorizzati: codice %1").arg(n));
        } else if (sonda.esito == EsitoRisposta::Estranea) {
            e.rifiutati << n;
        } else if (sonda.esito == EsitoRisposta::Tagliata) {
            e.incompleti << n;
        }
        return false;
    }

    if (!sonda.buona()) {
        // An unanswered probe leaves the item as it was: the account names
        // it (no bytes), or it is named as cut.
        if (sonda.esito == EsitoRisposta::Estranea)
            e.rifiutati << n;
        else if (sonda.esito == EsitoRisposta::Tagliata)
            e.incompleti << n;
        return false;
    }
    if (RISPOSTA_VUOTA(sonda.riga))
        return false;

    const qint64 scartatiPrima = BYTE_SCARTATI();
    bool diForma = true;
    bool completo = true;
    QList<QByteArray> risposte{sonda.completa()};
    for (qsizetype i = 1; i < richieste.size(); ++i) {
        // "Interrompi" acts between two requests: the item is not stored in part.
        if (stop && *stop) {
            e.interrotta = true;
            return false;
        }
        const RispostaScala r = CHIEDI_RISPOSTA(richieste.at(i), FORMA_RISPOSTA(richieste.at(i)));
        const bool avanti = e.annota(r, n);
        // An item cut short by a lost link or a silent scale is not stored in part.
        if (!avanti) {
            if (!e.persa)
                e.incompleti << n;
            return false;
        }
        if (r.esito == EsitoRisposta::Estranea)
            diForma = false;
        if (r.buona()) {
            risposte << r.completa();
        } else {
            // Part of a value is no value: the field keeps what it had.
            completo = false;
            risposte << QByteArray();
        }
        if (eventi)
            eventi();
    }
    // An answer without a key cannot be told from its neighbour's: bytes
    // that came out of their place during the item (an answer sent twice)
    // may have moved every later one.
    RACCOGLI_RESIDUI(kAttesaResiduiMs);
    if (BYTE_SCARTATI() != scartatiPrima) {
        e.rifiutati << n;
        SCRIVI_LOG_TX(QStringLiteral("ERRORE"),
                      QStringLiteral("Record %1 non memorizzato: risposte arrivate fuori sequenza").arg(n));
        return false;
    }
    if (!diForma) {
        e.rifiutati << n;
        SCRIVI_LOG_TX(QStringLiteral("ERRORE"), QStringLiteral("Record %1 non memorizzato: risposta non valida").arg(n));
        return false;
    }
    ELABORA_ELEMENTO(idmess, risposte, eventi);
    ++ricevuti;
    if (!completo)
        e.incompleti << n;
    return true;
}

namespace {

// Groups the writes of a run into one commit now and then, so that a run of
// thousands of items does not wait on the disk for each one. Every item
// stays all-or-nothing in a savepoint of its own; chiudi() commits (and
// reports a failure), and what is complete is committed also when a failure
// unwinds the run.
class Lotto {
public:
    explicit Lotto(db::Database& d) : db_(d) {}
    ~Lotto()
    {
        if (!aperto_)
            return;
        try {
            db_.commit();
        } catch (const db::Error&) {
            try {
                db_.rollback();
            } catch (const db::Error&) {
            }
        }
    }
    Lotto(const Lotto&) = delete;
    Lotto& operator=(const Lotto&) = delete;

    void apri()
    {
        if (aperto_ || db_.inTransaction())
            return;
        db_.begin();
        aperto_ = true;
        tempo_.start();
    }
    void chiudi()
    {
        if (!aperto_)
            return;
        aperto_ = false;
        try {
            db_.commit();
        } catch (const db::Error&) {
            try {
                db_.rollback();
            } catch (const db::Error&) {
            }
            throw;
        }
    }
    bool maturo() const { return aperto_ && tempo_.elapsed() >= 1000; }

private:
    db::Database& db_;
    bool aperto_ = false;
    QElapsedTimer tempo_;
};

} // namespace

bool CICLO_RICEZIONE(int16_t tipo, const bool& stop, int& ricevuti, const std::function<void(int)>& passo,
                     const std::function<void()>& eventi, EsitoRicezione* esito)
{
    const int elementi = NUMERO_ELEMENTI(tipo);
    if (elementi == 0)
        return true;
    if (!Archivio.DB)
        throw db::Error(db::ErrGeneric, QStringLiteral("Archivio non aperto"));

    EsitoRicezione locale;
    EsitoRicezione& e = esito ? *esito : locale;
    Lotto lotto(*Archivio.DB);
    bool persa = false;
    for (int n = 1; n <= elementi; ++n) {
        if (stop) {
            e.interrotta = true;
            break;
        }
        // A connection that dropped answers nothing more: every later item
        // would be skipped.
        if (!CONNESSIONE_ATTIVA()) {
            persa = true;
            break;
        }
        // A totals record is committed on its own, before the next request.
        if (!tipoTotali(tipo))
            lotto.apri();
        std::function<void()> accodato;
        if (passo)
            accodato = [&passo, n] { passo(n); };
        const int rifiutatiPrima = static_cast<int>(e.rifiutati.size());
        RICEVI_ELEMENTO(tipo, n, ricevuti, accodato, eventi, &e, &stop);
        if (lotto.maturo())
            lotto.chiudi();
        if (e.muta || e.persa || e.interrotta || !e.erroreArchivio.isEmpty())
            break;
        if (ricevuti == 0 && e.rifiutati.size() > rifiutatiPrima) {
            e.estranea = true;
            break;
        }
    }
    lotto.chiudi();
    // The last item may have lost the link too.
    return !persa && !e.persa && CONNESSIONE_ATTIVA();
}

} // namespace qz
