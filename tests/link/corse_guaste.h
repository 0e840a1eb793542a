#pragma once
// Every reception run against a scale that answers badly in one way, at the
// first request of item 2: what is stored, how the run says it ended, the
// "ERRORE" lines of the trace log and how long it took. The runs come from
// the program's own list, so a run added there is tried here too; two test
// programs share the list (programming runs, totals runs) to share the time.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFile>
#include <QMutex>

#include "database.h"
#include "db.h"
#include "helper_archivio.h"
#include "helper_fakescale.h"
#include "link.h"
#include "log.h"
#include "protocollo.h"
#include "ricezione.h"
#include "state.h"

using namespace qz;
using qztest::AzioneScala;

namespace {

QByteArray cifre(qint64 v, int n) { return QByteArray::number(v).rightJustified(n, '0'); }

QByteArray recordPlu(int cod, int numOp)
{
    return cifre(cod, 5) + QByteArray("ARTICOLO").leftJustified(16, ' ') + cifre(numOp, 5) + cifre(100 * numOp, 6) +
           QByteArray(41 - 11, '0');
}

QByteArray recordOp(int op, int numOp)
{
    return cifre(op, 10) + cifre(numOp, 5) + cifre(100 * numOp, 6) + QByteArray(65 - 21, '0');
}

bool totali(int16_t tipo) { return tipo >= TIPO_PARZIALI_BANCO && tipo <= TIPO_PARZIALI_OPERATORI; }
bool azzera(int16_t tipo) { return tipo == TIPO_TOTALI_BANCO || tipo == TIPO_TOTALI_OPERATORI; }

// The healthy scale: items 1 to 3 hold data, the others none.
QByteArray sana(const QByteArray& m, int codice)
{
    if (codice > 3)
        return "E2\r\n";
    const auto tipo = static_cast<uint8_t>(m.at(0));
    const auto sub = static_cast<uint8_t>(m.at(1));
    QByteArray r;
    switch (tipo) {
    case MESS_PLU: r = sub == 1 ? cifre(150 * codice, 5) : (sub == 4 || sub == 23 || sub == 24 || sub == 19 || sub == 8 ? QByteArray("TESTO") : QByteArray("1")); break;
    case MESS_LOTTI:
    case MESS_NUTRIZIONALI: r = "RIGA " + QByteArray::number(codice); break;
    case MESS_RICETTE_TESTO: r = sub == 'd' ? QByteArray(1, '\x02') : QByteArray("ABCDEF"); break;
    case MESS_RICETTE_ATTRIBUTI: r = QByteArray(26, '\x01'); break;
    case MESS_INTESTAZIONE: r = sub == 3 ? "60500" : sub == 2 ? "011INTESTAZIONE" : "12"; break;
    case MESS_OPZIONI: r = sub == 1 ? "2CCCCC0TTTTT" : "0001110000001000"; break;
    case MESS_TOTALI: r = sub == 1 ? recordOp(codice, codice) : recordPlu(codice, codice); break;
    default: r = "E2";
    }
    return r + "\r\n";
}

// The item a request belongs to: its key, or the settings request's number.
int codiceDi(int16_t tipo, const QByteArray& m)
{
    if (tipo == TIPO_DATI_BILANCIA) {
        for (int n = 1; n <= 19; ++n)
            if (RICHIESTA_BILANCIA(n) == m)
                return n;
        return 0;
    }
    return m.mid(2, 6).toInt();
}

enum class Guasto { Tardiva, Doppia, CodaDopoFine, AltraChiave, PrimaPoiMuta, UnByte, Corta, ArchivioRifiuta };

struct Caso {
    const char* nome;
    Guasto guasto;
    bool soloTotali;   // meaningful for keyed totals records only
    bool riceveIl2;    // item 2 is stored whole
};

const Caso kCasi[] = {
    {"late answer", Guasto::Tardiva, false, false},
    {"the same answer twice", Guasto::Doppia, true, true},
    {"bytes after CR LF", Guasto::CodaDopoFine, false, true},
    {"record for another key", Guasto::AltraChiave, true, false},
    {"first request answered, then silent", Guasto::PrimaPoiMuta, false, false},
    {"one byte without CR LF", Guasto::UnByte, false, false},
    {"short complete record", Guasto::Corta, true, false},
    {"database write failure", Guasto::ArchivioRifiuta, false, false},
};

// The table item 2 of the kind is written to, and its key column.
std::pair<QString, QString> destinazione(const qztest::ArchivioProva& a, int16_t tipo)
{
    switch (tipo) {
    case TIPO_PLU: return {a.tabellaBanco("PLU_"), "Cod"};
    case TIPO_RICETTE: return {a.tabellaBanco("RICETTE_"), "IdRicetta"};
    case TIPO_LOTTI: return {a.tabellaBanco("TRACCIABILITA_"), "Id"};
    case TIPO_NUTRIZIONALI: return {a.tabellaBanco("NUTRIZIONALI_"), "Id"};
    case TIPO_TOTALI_BANCO: return {"VENDPLU", "Cod"};
    case TIPO_PARZIALI_BANCO: return {"VENDPLUTEMP", "Cod"};
    case TIPO_TOTALI_OPERATORI: return {"VENDOP", "IdOp"};
    case TIPO_PARZIALI_OPERATORI: return {"VENDOPTEMP", "IdOp"};
    default: return {};
    }
}

class CorseGuaste : public ::testing::Test {
public:
    void SetUp() override
    {
        Connessione = ConnessioneT{};
        ASSERT_TRUE(a.ok());
        ASSERT_TRUE(scala.avvia());
        scala.punta();
    }
    void TearDown() override
    {
        CHIUDE_CONNESSIONE();
        Connessione = ConnessioneT{};
    }
    int righeErrore() const
    {
        int n = 0;
        for (const QByteArray& r : a.righeLogTx())
            n += r.startsWith("ERRORE |") ? 1 : 0;
        return n;
    }
    bool logHa(const QByteArray& inizio) const
    {
        for (const QByteArray& r : a.righeLogTx())
            if (r.startsWith(inizio))
                return true;
        return false;
    }

    qztest::ArchivioProva a;
    qztest::FakeScale scala;
};

inline void provaCorse(CorseGuaste& f, bool diTotali)
{
    qztest::ArchivioProva& a = f.a;
    qztest::FakeScale& scala = f.scala;
    for (const int16_t tipo : TIPI_RICEZIONE()) {
        if (totali(tipo) != diTotali)
            continue;

        for (const Caso& c : kCasi) {
            if (c.soloTotali && !totali(tipo))
                continue;
            // The settings row is written whole by its cursor: no refusal of
            // item 2 alone can be set up with a trigger.
            if (c.guasto == Guasto::ArchivioRifiuta && tipo == TIPO_DATI_BILANCIA)
                continue;

            SCOPED_TRACE(QStringLiteral("run %1, %2").arg(tipo).arg(QLatin1String(c.nome)).toStdString());
            // A fresh start: the tables of item 2 empty, the trace log too.
            const auto [tabella, chiave] = destinazione(a, tipo);
            if (!tabella.isEmpty())
                Archivio.DB->execute(QStringLiteral("DELETE FROM %1").arg(tabella));
            Archivio.DB->execute(QStringLiteral("DROP TRIGGER IF EXISTS rifiuta"));
            QFile::remove(a.cartella.file("LOG_TX.TXT"));
            const QByteArray bersaglio = RICHIESTE_ELEMENTO(tipo, 2).first();
            QMutex m;
            bool bersaglioVisto = false;
            scala.setScript([&, tipo, bersaglio](int, const QByteArray& msg) {
                const int codice = codiceDi(tipo, msg);
                QMutexLocker l(&m);
                const bool dopo = bersaglioVisto;
                if (msg != bersaglio) {
                    if (c.guasto == Guasto::PrimaPoiMuta && dopo)
                        return AzioneScala::nessuna();
                    return AzioneScala::testo(sana(msg, codice));
                }
                bersaglioVisto = true;
                const QByteArray buona = sana(msg, codice);
                switch (c.guasto) {
                case Guasto::Tardiva: return AzioneScala::ritardata(5600, buona);
                // A keyed record's copy is told apart by its key.
                case Guasto::Doppia: return AzioneScala::divisa({buona, buona}, 3);
                case Guasto::CodaDopoFine: return AzioneScala::testo(buona + "XXXX00077123456");
                case Guasto::AltraChiave: return AzioneScala::testo(sana(msg.left(2) + cifre(1, 6) + msg.mid(8), 1));
                case Guasto::PrimaPoiMuta: return AzioneScala::testo(buona);
                case Guasto::UnByte: return AzioneScala::testo(buona.left(1));
                case Guasto::Corta: return AzioneScala::testo(buona.left(38) + "\r\n");
                case Guasto::ArchivioRifiuta: return AzioneScala::testo(buona);
                }
                return AzioneScala::testo(buona);
            });
            if (c.guasto == Guasto::ArchivioRifiuta) {
                if (tipo == TIPO_DATI_BILANCIA)
                    Archivio.DB->execute(QStringLiteral("CREATE TRIGGER rifiuta BEFORE UPDATE ON BILANCE "
                                                        "WHEN NEW.TestiFissi21 = 'INTESTAZIONE' "
                                                        "BEGIN SELECT RAISE(ABORT, 'disco pieno'); END"));
                else
                    Archivio.DB->execute(QStringLiteral("CREATE TRIGGER rifiuta BEFORE INSERT ON %1 WHEN NEW.%2 = 2 "
                                                        "BEGIN SELECT RAISE(ABORT, 'disco pieno'); END")
                                             .arg(tabella, chiave));
            }

            APRE_CONNESSIONE();
            ASSERT_EQ(Connessione.NumErrore, 0);
            bool stop = false;
            int ricevuti = 0;
            EsitoRicezione e;
            QElapsedTimer tempo;
            tempo.start();
            bool eccezione = false;
            try {
                // Items 4 and later hold nothing: the run is stopped there.
                const int ultimo = c.guasto == Guasto::PrimaPoiMuta ? 99 : 4;
                CICLO_RICEZIONE(tipo, stop, ricevuti, [&stop, ultimo](int n) { stop = stop || n >= ultimo; }, {}, &e);
            } catch (const db::Error&) {
                eccezione = true;
            }
            const qint64 durata = tempo.elapsed();
            CHIUDE_CONNESSIONE();
            Archivio.DB->execute(QStringLiteral("DROP TRIGGER IF EXISTS rifiuta"));

            const bool riceve2 = c.riceveIl2;
            const bool bene = e.completo() && !e.estranea && e.erroreArchivio.isEmpty() && e.incompleti.isEmpty()
                              && e.rifiutati.isEmpty() && e.nonMemorizzati.isEmpty() && !eccezione;
            // Never the words of success after a failure.
            EXPECT_EQ(bene, riceve2);
            // What went wrong is in the trace log.
            if (!eccezione) {
                EXPECT_GT(f.righeErrore(), 0);
            }
            // A silent scale is given up on: three waits at most.
            EXPECT_LT(durata, 25000);

            const bool unaRichiesta = RICHIESTE_ELEMENTO(tipo, 2).size() == 1;
            // Answered whole, item 2 of a one-request kind is stored before the silence.
            const bool stored2 = riceve2 || (c.guasto == Guasto::PrimaPoiMuta && unaRichiesta);
            if (c.guasto == Guasto::PrimaPoiMuta) {
                EXPECT_TRUE(e.muta);
                EXPECT_EQ(ricevuti, unaRichiesta ? 2 : 1);
            } else if (c.guasto == Guasto::ArchivioRifiuta) {
                EXPECT_TRUE(eccezione || !e.erroreArchivio.isEmpty());
                EXPECT_EQ(ricevuti, 1);
            } else {
                EXPECT_EQ(ricevuti, riceve2 ? 3 : 2);
            }
            if (!tabella.isEmpty() && tipo != TIPO_DATI_BILANCIA) {
                // Item 2 stored once and whole, or not at all.
                const int righe2 = Archivio.DB->scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2 = 2").arg(tabella, chiave)).toInt();
                EXPECT_EQ(righe2, stored2 ? 1 : 0);
                if (totali(tipo) && stored2) {
                    EXPECT_DOUBLE_EQ(Archivio.DB->scalar(QStringLiteral("SELECT NumOP FROM %1 WHERE %2 = 2").arg(tabella, chiave)).toDouble(), 2.0);
                    EXPECT_DOUBLE_EQ(Archivio.DB->scalar(QStringLiteral("SELECT NumST FROM %1 WHERE %2 = 2").arg(tabella, chiave)).toDouble(), 0.0);
                }
            }
            // A zeroed reading is stored or named, its bytes in the log first.
            if (azzera(tipo) && !stored2) {
                EXPECT_TRUE(e.nonMemorizzati.contains(2));
                if (c.guasto != Guasto::Tardiva) {
                    EXPECT_TRUE(f.logHa("AZ00002 |"));
                }
            }
        }
    }
}

} // namespace
