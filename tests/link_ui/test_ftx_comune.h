#pragma once
// What the transmit window's tests share: a real database (counter 1,
// scale 1), a scale of the tests' own on 127.0.0.2, the expected frames
// written out field by field, and waits that let the window's timers run.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QList>
#include <QTimer>
#include <QVariantMap>
#include <functional>
#include <memory>

#include "database.h"
#include "ftx.h"
#include "helper_archivio.h"
#include "helper_fakescale.h"
#include "helper_link_ui.h"
#include "ini.h"
#include "state.h"

namespace ftxtest {

using Messaggi = QList<QByteArray>;

using qztest::attendiFinche;

// Record frame as the tables give it: type, sub, key of six digits, op, payload, CR LF.
inline QByteArray record(int tipo, int sub, int chiave, const QByteArray& payload, char op = 'W')
{
    QByteArray b;
    b += static_cast<char>(tipo);
    b += static_cast<char>(sub);
    b += QByteArray::number(chiave).rightJustified(6, '0');
    b += op;
    b += payload;
    b += "\r\n";
    return b;
}

inline QByteArray zeri(int n) { return QByteArray(n, '\0'); }
inline QByteArray spazi(const QByteArray& t, int n) { return t.left(n).leftJustified(n, ' '); }

// One field message of a PLU and the 1-based mask position that gates it.
// A send to the current scale alone and to every scale of the counter
// ("FLGTUTTE"), with the words each ends with when all went through.
struct Destinatari {
    const char* nome;
    int tutte;
    const char* testo;
};
inline constexpr Destinatari kUnaOTutte[] = {{"one scale", 0, "Invio terminato"},
                                              {"all scales", 1, "Invio terminato a tutte le bilance"}};

struct CampoPlu {
    int posizione;
    QByteArray frame;
};

// The PLU that inserisciPlu() writes, as its 24 messages in queue order.
inline QList<CampoPlu> messaggiPlu(int cod)
{
    auto f = [cod](int sub, const QByteArray& p) { return record(5, sub, cod, p); };
    return {
        {5, f(1, "00150")},
        {8, f(2, "1")},
        {7, f(3, "00025")},
        {1, f(4, "MORTADELLA BOLOGNA IGP EXT")},
        {12, f(5, "007")},
        {13, f(6, "2")},
        {4, f(7, "03")},
        {14, f(8, "2CCCCC000000")},
        {15, f(9, "004")},
        {10, f(16, "09")},
        {16, f(17, "000012")},
        {17, f(18, "002")},
        {3, f(20, "1")},
        {2, f(23, QByteArray("CAFF\xC8 E PI\xD9").leftJustified(26, ' '))},
        {11, f(24, QByteArray(26, ' '))},
        {21, f(32, QByteArray(1, '\x02'))},
        {9, f(21, "010")},
        {6, f(22, QByteArray(1, '\x03'))},
        {18, f(25, "000005")},
        {20, f(34, QByteArray(1, '\x01'))},
        {19, f(19, "AB" + zeri(14))},
        {22, f(28, "15")},
        {23, f(29, "2")},
        {24, f(33, "000101")},
    };
}

inline Messaggi soloFrame(const QList<CampoPlu>& campi)
{
    Messaggi m;
    for (const CampoPlu& c : campi)
        m << c.frame;
    return m;
}

class FtxProva : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(db.ok());
        linkuitest::statoIniziale();
        ASSERT_TRUE(scala.avvia());
        puntaBilancia(1, scala.host(), scala.porta());
    }
    void TearDown() override { qz::FTX::setApriLog({}); }

    void puntaBilancia(int id, const QString& ip, int porta)
    {
        db.aggiorna(QStringLiteral("BILANCE"), QStringLiteral("ID"), id, {{"IP", ip}, {"Porta", porta}});
    }
    void aggiungiBilancia(int id, const QString& ip, int porta, int modello = 1)
    {
        db.inserisci(QStringLiteral("BILANCE"),
                     {{"ID", id}, {"NBanco", 1}, {"Modello", modello}, {"IP", ip}, {"Porta", porta}});
    }
    void banco(const QVariantMap& valori) { db.aggiorna(QStringLiteral("BANCHI"), QStringLiteral("IdBanco"), 1, valori); }

    // A PLU whose fields give the frames of messaggiPlu(cod).
    void inserisciPlu(int cod, const QVariant& maschera = QString(30, u'1'), int variato = 1)
    {
        db.inserisci(db.tabellaBanco(QStringLiteral("PLU_")),
                     {{"Cod", cod},
                      {"Prezzo", 1.5},
                      {"ModoVEN", 1},
                      {"Tara", 25},
                      {"Descrizione1", QStringLiteral("MORTADELLA BOLOGNA IGP EXTRA")},
                      {"GGScad", 7},
                      {"ModoScad", 2},
                      {"CodMer", 3},
                      {"FormatoBCR", QStringLiteral(" 2CCCCC0 ")},
                      {"IdTracciabilita", 4},
                      {"NumTasto", 9},
                      {"IdRicetta", 12},
                      {"IDEtichetta", 2},
                      {"FlgPrezzo", 1},
                      {"Descrizione2", QString::fromUtf8("CAFFÈ E PIÙ")},
                      {"TestoGenerico", QString()},
                      {"TipoBCR", 2},
                      {"Sconto", 10},
                      {"Reparto", 3},
                      {"IdNutrizionali", 5},
                      {"TipoLotto", 1},
                      {"Lotto", QStringLiteral(" AB ")},
                      {"Glassatura", 15},
                      {"GlassaturaTipo", 2},
                      {"NumeroANI", 101},
                      {"FlgVariato", variato},
                      {"CampiModificati", maschera}});
    }
    QString maschera(int cod) const
    {
        return qz::Archivio.DB
            ->scalar(QStringLiteral("SELECT CampiModificati FROM %1 WHERE Cod = ?").arg(db.tabellaBanco("PLU_")), {cod})
            .toString();
    }
    int variato(int cod) const
    {
        return qz::Archivio.DB
            ->scalar(QStringLiteral("SELECT FlgVariato FROM %1 WHERE Cod = ?").arg(db.tabellaBanco("PLU_")), {cod})
            .toInt();
    }

    // Opens the window with a request, as a requester hands it over.
    std::unique_ptr<qz::FTX> apri(int16_t tipo, int32_t selezione = 0, int16_t idBilDest = 0)
    {
        qz::RichiestaT richiesta;
        richiesta.Tipo = tipo;
        richiesta.Selezione = selezione;
        richiesta.IdBilDest = idBilDest;
        auto w = std::make_unique<qz::FTX>(richiesta);
        w->show();
        return w;
    }
    // Waits for the work started by the loading or by a click to be over.
    static bool finito(qz::FTX& w) { return attendiFinche([&] { return !w.inCorso(); }); }

    // The run's messages as the scale split them.
    Messaggi ricevuti() const { return scala.messaggi(); }
    QList<QByteArray> logTx() const { return db.righeLogTx(); }

    qztest::ArchivioProva db;
    qztest::FakeScale scala;
};

} // namespace ftxtest
