// The transmit window against a scale that records every byte: what each
// kind of request puts on the wire, compared byte for byte with the message
// tables, and the trace log of a run.
#include "test_ftx_comune.h"

#include <QLabel>
#include <QPushButton>

#include "protocollo.h"

using namespace ftxtest;
using qz::FTX;

namespace {

class Messaggi_ : public FtxProva {};

// Settings messages carry no record number. Both type and sub are raw byte values, so (20, 3)
// starts with the bytes 20 and 3, not with digits.
QByteArray impostazione(int tipo, int sub, const QByteArray& resto)
{
    QByteArray b;
    b += static_cast<char>(tipo);
    b += static_cast<char>(sub);
    b += 'W';
    b += resto;
    b += "\r\n";
    return b;
}

QByteArray testoFisso(int tipo, int riga, const QByteArray& testo)
{
    QByteArray b;
    b += static_cast<char>(tipo);
    b += static_cast<char>('0' + riga);
    b += 'W';
    b += testo;
    b += "\r\n";
    return b;
}

} // namespace

TEST_F(Messaggi_, FullPluRunSendsEveryFieldAndLogsTheTraffic)
{
    inserisciPlu(12);
    auto w = apri(qz::TIPO_PLU);
    EXPECT_EQ(w->windowTitle(), "INVIO : PLU");
    ASSERT_TRUE(finito(*w));

    EXPECT_EQ(ricevuti(), soloFrame(messaggiPlu(12)));
    // The same content as one stream: this also catches stray bytes before, between or after the
    // messages.
    EXPECT_EQ(scala.ricevuti(), soloFrame(messaggiPlu(12)).join());
    EXPECT_EQ(w->esito(), FTX::Esito::Completo);
    EXPECT_EQ(w->MESS()->text(), "Invio terminato");
    EXPECT_EQ(maschera(12), QString(30, u'0'));
    EXPECT_EQ(variato(12), 0);
    // All 24 messages share one connection.
    EXPECT_EQ(scala.connessioni(), 1);

    // The trace: the attempt, the connection, then a TX and an RX line per message.
    const QByteArray porta = QByteArray::number(scala.porta());
    QList<QByteArray> attese{"   |Connessione in corso su IP=127.0.0.2 Port=" + porta + "|", "   |Connesso!|",
                             "TX |[5][1]000012W00150[13][10]|", "RX |OK[13][10]|"};
    const QList<QByteArray> log = logTx();
    // Guards the indexes below, which count back from the end: 2 connection lines plus a TX and an
    // RX line for each of 24 messages make 50.
    ASSERT_GE(log.size(), 2 + 2 * 24);
    EXPECT_EQ(log.mid(log.size() - 48 - 2, 4), attese);
    // The TX line of message k, counted from 0, is 2 + 2 * k lines into the run. Here k is 13. The
    // accented letters are single bytes above 127, so they are logged as [200] and [217].
    EXPECT_EQ(log.at(log.size() - 48 - 2 + 2 + 2 * 13), "TX |[5][23]000012WCAFF[200] E PI[217]               [13][10]|");
    // Message 20 is filled up with zero bytes, where message 13 is filled up with blanks.
    EXPECT_EQ(log.at(log.size() - 48 - 2 + 2 + 2 * 20), "TX |[5][19]000012WAB[0][0][0][0][0][0][0][0][0][0][0][0][0][0][13][10]|");
    // A request started at loading writes no caption line (a kind button does).
    const QByteArray operazioni = db.cartella.read("LOG_OPERAZIONI.TXT");
    EXPECT_FALSE(operazioni.contains("INVIO : PLU"));
    EXPECT_TRUE(operazioni.contains("Connessione in corso su IP=127.0.0.2 Port=" + porta + "\r\n"));
}

TEST_F(Messaggi_, ChangedOnlyRunSendsTheFieldsOfEachMaskPosition)
{
    // PLU p carries a single "1" at mask position p; PLU 25 nothing; PLU 26
    // no mask at all, so all of its fields.
    Messaggi attesi;
    for (int p = 1; p <= 24; ++p) {
        // Mask positions count from 1 and string indexes from 0, so position 14 is the character
        // at index 13.
        QString m(30, u'0');
        m[p - 1] = u'1';
        inserisciPlu(p, m);
        // The position stored with each field picks the expected frames, so the table of messages
        // and the mask must agree on the numbering.
        for (const CampoPlu& c : messaggiPlu(p))
            if (c.posizione == p)
                attesi << c.frame;
    }
    inserisciPlu(25, QString(30, u'0'));
    inserisciPlu(26, QVariant());
    // Expected frames are added in rising PLU code, the order in which the run must send them. PLU
    // 25 adds none.
    attesi << soloFrame(messaggiPlu(26));

    auto w = apri(qz::TIPO_PLU, qz::SEL_PLU_VARIATI);
    w->impostaPause(20, 2);
    ASSERT_TRUE(finito(*w));
    EXPECT_EQ(ricevuti(), attesi);
    // Samples of each kind: a single mark (1 and 14), nothing to send (25), and no mask (26),
    // which is written as thirty zeros after the run.
    for (int cod : {1, 14, 25, 26})
        EXPECT_EQ(maschera(cod), QString(30, u'0')) << cod;
}

TEST_F(Messaggi_, FormatsOutsideSevenAndTwelveCharactersAreLeftOut)
{
    inserisciPlu(3);
    // A format of one character is neither 7 nor 12 long, so its message is dropped. The price
    // 1000.0 travels in hundredths as 100000, six digits where PLU 12 has the five of 00150.
    db.aggiorna(db.tabellaBanco("PLU_"), "Cod", 3, {{"FormatoBCR", "0"}, {"Prezzo", 1000.0}});
    Messaggi attesi = soloFrame(messaggiPlu(3));
    attesi.removeAt(7); // sub 8
    attesi[0] = record(5, 1, 3, "100000");
    auto w = apri(qz::TIPO_PLU);
    ASSERT_TRUE(finito(*w));
    EXPECT_EQ(ricevuti(), attesi);
}

// SetUp fills the row of scale 1 and the static functions below build the messages expected from
// it. They work out the same values by the same formulas, so a change in SetUp needs the same
// change there.
class ImpostazioniBilancia : public FtxProva {
protected:
    void SetUp() override
    {
        // The base comes first: the database written to below is the fixture's.
        FtxProva::SetUp();
        QVariantMap v;
        for (int n = 1; n <= 30; ++n)
            v.insert(QStringLiteral("TestiFissi%1").arg(n, 2, 10, QLatin1Char('0')), QStringLiteral("TESTO %1").arg(n));
        // These three replace values from the loop above, so they must follow it. The blanks
        // around ABC are expected to be trimmed.
        v["TestiFissi01"] = QStringLiteral("  ABC  ");
        // Twenty characters for a field of 16. The expected text keeps its last blank, so trimming
        // comes before the cut, not after it.
        v["TestiFissi02"] = QStringLiteral("VENTI CARATTERI XYZ!");
        // Thirty characters for a heading line of 26.
        v["TestiFissi21"] = QStringLiteral("INTESTAZIONE LUNGA TRENTA CARA");
        for (int n = 21; n <= 30; ++n) {
            v.insert(QStringLiteral("Allinea%1").arg(n), n % 3);
            v.insert(QStringLiteral("FlgBold%1").arg(n), n % 2);
            v.insert(QStringLiteral("Dimensioni%1").arg(n), n % 5);
        }
        for (int i = 1; i <= 5; ++i) {
            v.insert(QStringLiteral("CorpoBold0%1").arg(i), i % 2);
            v.insert(QStringLiteral("CorpoDimensioni0%1").arg(i), i);
        }
        // Flag 16 holds two digits, unlike the others, to show that it is sent whole.
        for (int i = 1; i <= 16; ++i)
            v.insert(QStringLiteral("FlagBil%1").arg(i, 2, 10, QLatin1Char('0')), i == 16 ? 12 : i % 2);
        v["Barcode"] = QStringLiteral("2CCCCC0TTTTT");
        // 6 and 5 travel as 05 and 04 in the first heading message, one less each.
        v["NumLineeInt"] = 6;
        v["NumLineeCima"] = 5;
        db.aggiorna("BILANCE", "ID", 1, v);
        // Only the first and the last operator are named here. For the others operatori() expects
        // OP.2 to OP.7.
        banco({{"NomeOP01", "MARIO"}, {"NomeOP08", "ANNA MARIA"}});
    }

    static Messaggi intestazione()
    {
        Messaggi m{impostazione(20, 3, "0504" + zeri(2))};
        for (int i = 0; i < 10; ++i) {
            const int n = 21 + i;
            QByteArray t = n == 21 ? QByteArray("INTESTAZIONE LUNGA TRENTA ") : "TESTO " + QByteArray::number(n);
            m << impostazione(20, 2, "0" + QByteArray::number(i) + QByteArray::number(n % 3) + QByteArray::number(n % 2)
                                         + QByteArray::number(n % 5) + t + zeri(26 - t.size()));
        }
        return m;
    }
    static Messaggi corpo()
    {
        Messaggi m;
        // The line number counts from 0 but bold and size come from columns numbered from 1: the
        // first message carries 0011, the second 0102.
        for (int i = 0; i < 5; ++i)
            m << impostazione(20, 4, "0" + QByteArray::number(i) + QByteArray::number((i + 1) % 2) + QByteArray::number(i + 1));
        return m;
    }
    static Messaggi opzioni()
    {
        QByteArray flag;
        // Fifteen single digits, 1 and 0 in turn, then 12, so sixteen flags take seventeen
        // characters.
        for (int i = 1; i <= 16; ++i)
            flag += i == 16 ? QByteArray("12") : QByteArray::number(i % 2);
        return {impostazione(21, 3, "00" + flag), impostazione(21, 1, "002CCCCC0TTTTT")};
    }
    static Messaggi fissi()
    {
        Messaggi m;
        for (int tipo : {7, 17})
            for (int i = 0; i < 10; ++i) {
                const int n = (tipo == 7 ? 1 : 11) + i;
                QByteArray t = "TESTO " + QByteArray::number(n);
                if (n == 1)
                    t = "ABC";
                if (n == 2)
                    t = "VENTI CARATTERI ";
                m << testoFisso(tipo, i, t + zeri(16 - t.size()));
            }
        return m;
    }
    static Messaggi operatori()
    {
        Messaggi m;
        for (int i = 0; i < 8; ++i) {
            QByteArray nome = i == 0 ? QByteArray("MARIO") : i == 7 ? QByteArray("ANNA MARIA") : "OP." + QByteArray::number(i + 1);
            // ANNA MARIA is exactly 10 characters long, so it gets no filling.
            m << impostazione(21, 2, "0" + QByteArray::number(i) + nome + zeri(10 - nome.size()));
        }
        return m;
    }
};

TEST_F(ImpostazioniBilancia, EachSettingsKindSendsItsPart)
{
    struct Caso {
        int16_t tipo;
        const char* didascalia;
        Messaggi attesi;
    };
    const QList<Caso> casi{
        {qz::TIPO_INTESTAZIONE, "INVIO : INTESTAZIONE", intestazione()},
        {qz::TIPO_CORPO, "INVIO : CORPO", corpo()},
        {qz::TIPO_OPZIONI, "INVIO : OPZIONI", opzioni()},
        {qz::TIPO_TESTI_FISSI, "INVIO : TESTI FISSI", fissi()},
        {qz::TIPO_OPERATORI, "INVIO : OPERATORI", operatori()},
    };
    for (const Caso& c : casi) {
        scala.azzera();
        auto w = apri(c.tipo, 0, 1);
        EXPECT_EQ(w->windowTitle(), c.didascalia);
        w->impostaPause(20, 2);
        ASSERT_TRUE(finito(*w)) << c.didascalia;
        EXPECT_EQ(ricevuti(), c.attesi) << c.didascalia;
        EXPECT_EQ(w->MESS()->text(), "Invio terminato") << c.didascalia;
    }
}

TEST_F(ImpostazioniBilancia, TaresQueueNothingAndOpenNoConnection)
{
    auto w = apri(qz::TIPO_TARE, 0, 1);
    EXPECT_EQ(w->windowTitle(), "INVIO : TARE");
    ASSERT_TRUE(finito(*w));
    EXPECT_EQ(w->MESS()->text(), "Non c'e' nulla da inviare!");
    EXPECT_EQ(w->esito(), FTX::Esito::NullaDaInviare);
    // The queue is found empty before any connection is opened.
    EXPECT_EQ(scala.connessioni(), 0);
}

class Schede : public FtxProva {
protected:
    void scheda(const QString& prefisso, int id, const QStringList& righe, const QVariant& lenRigo = {})
    {
        QVariantMap v{{"Id", id}};
        // value() gives an empty string past the end of the list, so a short list still fills all
        // ten columns.
        for (int k = 0; k < 10; ++k)
            v.insert(QStringLiteral("D%1").arg(k + 1), righe.value(k));
        // Only the nutrition rows get a line length. With no value given, the column stays null.
        if (prefisso == "NUTRIZIONALI_")
            v.insert("LenRigo", lenRigo);
        db.inserisci(db.tabellaBanco(prefisso), v);
    }
    static Messaggi righeScheda(int tipo, int id, const QStringList& righe, int larghezza)
    {
        Messaggi m;
        // An empty line still takes a message, so a sheet is ten messages whatever it holds.
        for (int k = 0; k < 10; ++k)
            m << record(tipo, '0' + k, id, spazi(righe.value(k).toLatin1(), larghezza));
        return m;
    }
};

TEST_F(Schede, SheetsGoOutTenLinesEachInTheirWidth)
{
    const QStringList lotto{"LOTTO 123456789", "", "Nato in IT", "L4", "L5", "L6", "L7", "L8", "L9", "L10"};
    const QStringList corta{"Energia", "Grassi", "", "Zuccheri 12 grammi", "5", "6", "7", "8", "9", "10"};
    const QStringList lunga{"Valore energetico per cento grammi 250 kcal", "Grassi 10 g", "", "4", "5",
                            "6", "7", "8", "9", "10"};
    scheda("TRACCIABILITA_", 7, lotto);
    scheda("NUTRIZIONALI_", 3, corta);
    scheda("NUTRIZIONALI_", 4, lunga, 40);

    struct Caso {
        int16_t tipo;
        int32_t selezione;
        int modello;
        Messaggi attesi;
    };
    // Selection 0 sends all the sheets, another number the sheet with that id, and id 8 does not
    // exist. Type 105 with lines of 40 needs both model 4 and a line length of 40 on the sheet:
    // sheet 4 on model 1, or sheet 3 on model 4, goes out as type 16 with lines of 10.
    const QList<Caso> casi{
        {qz::TIPO_LOTTI, 0, 1, righeScheda(6, 7, lotto, 10)},
        {qz::TIPO_NUTRIZIONALI, 0, 1, righeScheda(16, 3, corta, 10) + righeScheda(16, 4, lunga, 10)},
        {qz::TIPO_NUTRIZIONALI, 4, 4, righeScheda(105, 4, lunga, 40)},
        {qz::TIPO_NUTRIZIONALI, 3, 4, righeScheda(16, 3, corta, 10)},
        {qz::TIPO_LOTTI, 8, 1, {}},
    };
    for (const Caso& c : casi) {
        scala.azzera();
        db.aggiorna("BILANCE", "ID", 1, {{"Modello", c.modello}});
        auto w = apri(c.tipo, c.selezione);
        w->impostaPause(20, 2);
        ASSERT_TRUE(finito(*w));
        EXPECT_EQ(ricevuti(), c.attesi) << c.tipo << " " << c.selezione << " " << c.modello;
        EXPECT_EQ(w->MESS()->text(), c.attesi.isEmpty() ? "Non c'e' nulla da inviare!" : "Invio terminato");
    }
}

TEST_F(Schede, ARecipeIsOneHundredAndNineMessages)
{
    // Twenty columns of fifty cells: only the first 936 travel.
    QVariantMap v{{"IdRicetta", 2}, {"Descrizione", "PANE"}, {"TipoFNT", 2}, {"FlgDurva", 0},
                  {"CampiModificati", QString(30, u'1')}};
    QByteArray testo, attributi;
    for (int c = 1; c <= 20; ++c) {
        QByteArray t, a;
        for (int i = 0; i < 50; ++i) {
            // Running number of the cell over all columns: column 3, i = 4 is cell 104.
            const int cella = (c - 1) * 50 + i;
            // Control bytes are mixed in with the letters to show that they travel unchanged. The
            // test for 31 comes first, so cell 26, which meets both conditions, gets 31.
            t += cella % 27 == 26 ? char(31) : cella % 13 == 0 ? char(3) : char('A' + cella % 26);
            a += "14695C"[cella % 6];
        }
        v.insert(QStringLiteral("RigoV%1").arg(c), QString::fromLatin1(t));
        v.insert(QStringLiteral("RigoP%1").arg(c), QString::fromLatin1(a));
        testo += t;
        attributi += a;
    }
    db.inserisci(db.tabellaBanco("RICETTE_"), v);
    // A short recipe: its text ends early, so its later lines carry nothing.
    db.inserisci(db.tabellaBanco("RICETTE_"), {{"IdRicetta", 5}, {"TipoFNT", 0}, {"FlgDurva", 0},
                                               {"RigoV1", QString("CIAO") + QChar(31)}, {"RigoP1", "11114"}});

    // Expected order: 36 messages that clear the lines, the font, 36 of attributes, 36 of text.
    // Lines are numbered from '0' upwards through ASCII, past '9'. mid() gives an empty array past
    // the end, so the short recipe still makes 109 messages.
    auto attesi = [](int id, int font, const QByteArray& a, const QByteArray& t) {
        Messaggi m;
        for (int k = 0; k < 36; ++k)
            m << record(9, 48 + k, id, {}, 'C');
        m << record(8, 'd', id, QByteArray(1, char(font)));
        for (int k = 0; k < 36; ++k)
            m << record(9, 48 + k, id, a.mid(26 * k, 26));
        for (int k = 0; k < 36; ++k)
            m << record(8, 48 + k, id, t.mid(26 * k, 26));
        return m;
    };
    // The font sent is TipoFNT plus one: 2 becomes 3 here and 0 becomes 1 for the short recipe. Of
    // the 1000 cells, 36 lines of 26 take 936.
    const Messaggi lunga = attesi(2, 3, attributi, testo);
    ASSERT_EQ(lunga.size(), 109);
    // The literal is split because d is also a hex digit: written together, the escape would read
    // as \x08d.
    EXPECT_EQ(lunga.at(36), QByteArray("\x08" "d000002W\x03\r\n"));
    // Attributes start at index 37, after the 36 clearing messages and the font. The last line has
    // k = 35, and 48 + 35 = 83 is 'S'.
    EXPECT_EQ(lunga.at(37 + 35).at(1), 'S');

    auto w = apri(qz::TIPO_RICETTE);
    w->impostaPause(20, 2);
    ASSERT_TRUE(finito(*w));
    EXPECT_EQ(ricevuti(), lunga + attesi(5, 1, "11114", QByteArray("CIAO\x1f")));
    EXPECT_EQ(w->MESS()->text(), "Invio terminato");
}
