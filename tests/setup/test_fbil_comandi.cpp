// The scale editor's commands act on the scale last confirmed, never on a
// number typed over it or typed without Enter; a failed save keeps what the
// window shows; a new scale starts from the texts the stored scales share.
#include "test_fbil_comune.h"

#include <QDialog>
#include <QFile>
#include <QImage>

using namespace fbiltest;
using qz::FBIL;

namespace {

enum class Stato {
    Digitata,     // empty window, 3 typed without Enter
    Caricata,     // scale 2 confirmed, on its picture page
    Sovrascritta, // scale 2 confirmed, then 3 typed over it and a page button pressed
};

const char* nome(Stato s)
{
    switch (s) {
    case Stato::Digitata: return "digitata";
    case Stato::Caricata: return "caricata";
    case Stato::Sovrascritta: return "sovrascritta";
    }
    return "";
}

class Comandi : public FbilProva {
protected:
    void SetUp() override
    {
        FbilProva::SetUp();
        aggiungiBilancia(2, 1, "10.0.0.2", 1002, 1, {{"Barcode", "2CCCCC0DUE00"}});
        aggiungiBilancia(3, 1, "10.0.0.3", 1003, 1, {{"Barcode", "2CCCCC0TRE00"}});
        qz::Archivio.DB->execute("UPDATE BANCHI SET IDBIL02 = 2, IDBIL03 = 3 WHERE IdBanco = 1");
        for (int cod : {2, 3})
            db.inserisci("IMGBIL", {{"Cod", cod}, {"Img", QByteArray("IMG") + QByteArray::number(cod)}});
    }
    // What a command may change: the scale rows, their pictures, the slots.
    QString archivio() const
    {
        QStringList r;
        const char* const query[] = {
            "SELECT ID, NBanco, IP, Porta, Barcode, TestiFissi21 FROM BILANCE ORDER BY ID",
            "SELECT Cod, Img FROM IMGBIL ORDER BY Cod",
            "SELECT IdBanco, IDBIL01, IDBIL02, IDBIL03, IDBIL04 FROM BANCHI ORDER BY IdBanco",
        };
        for (const char* q : query)
            for (const QVariantList& riga : qz::Archivio.DB->select(q)) {
                QStringList c;
                for (const QVariant& v : riga)
                    c << v.toString();
                r << c.join(u'|');
            }
        return r.join(u'\n');
    }
    QString figura() const
    {
        QImage img(40, 20, QImage::Format_RGB32);
        img.fill(Qt::blue);
        const QString percorso = db.cartella.file("SCELTA.png");
        EXPECT_TRUE(img.save(percorso));
        return percorso;
    }
    void prepara(FBIL& w, Stato s)
    {
        w.BT(6)->click();   // "Annulla"
        if (s == Stato::Digitata) {
            digita(w.TXT(0), "3");
            return;
        }
        conferma(w, 2);
        tasto(w.TXT(1), Qt::Key_Backspace);
        digita(w.TXT(1), "4444");   // an edit of the port
        w.BT(10)->click();          // "Pubblicita'"
        if (s == Stato::Sovrascritta) {
            tasto(w.TXT(0), Qt::Key_Backspace);
            digita(w.TXT(0), "3");
            w.BT(10)->click();
        }
    }
};

} // namespace

TEST_F(Comandi, EveryCommandActsOnTheConfirmedScaleAndRefusesAnotherNumber)
{
    const QStringList rifiuto{"Numero bilancia non inserito!"};
    auto w = apri();
    // A transmit window opened where none may open is closed: the check
    // below fails instead of the run waiting on it.
    QTimer guardia;
    guardia.setInterval(20);
    QObject::connect(&guardia, &QTimer::timeout, [] {
        if (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
            d->reject();
    });
    guardia.start();
    struct Caso {
        const char* comando;
        std::function<void()> premi;
        QStringList domandeCaricata;           // asked on the confirmed scale
        std::function<void()> effettoCaricata; // what it did to scale 2
    };
    const QList<Caso> casi = {
        {"Salva", [&] { w->BT(4)->click(); }, {}, [&] { EXPECT_EQ(colonna(2, "Porta").toInt(), 4444); }},
        {"Elimina bilancia", [&] { w->BT(7)->click(); }, {},
         [&] {
             EXPECT_FALSE(esiste(2));
             EXPECT_FALSE(haImmagine(2));
             EXPECT_EQ(slotBanco(1, 2).toInt(), 0);
         }},
        {"Trasmetti",
         [&] {
             db.domande.answer(qz::vbYes);   // save first
             db.domande.answer(qz::vbNo);    // then do not send
             w->BT(9)->click();
         },
         {"Salvo prima di inviare?", "Trasmetto configurazione alla bilancia?"},
         [&] { EXPECT_EQ(colonna(2, "Porta").toInt(), 4444); }},
        {"Cancella Immagine", [&] { w->ButtonDelImg()->click(); }, {}, [&] { EXPECT_FALSE(haImmagine(2)); }},
        {"scelta immagine",
         [&] {
             db.domande.answerFile(figura());
             QTest::mouseClick(w->IMMAGINE(), Qt::LeftButton, {}, QPoint(300, 125));
         },
         {}, [&] { EXPECT_TRUE(db.cartella.read("00002LOGO.BMP").startsWith("BM")); }},
    };
    for (const Caso& c : casi) {
        for (Stato s : {Stato::Digitata, Stato::Sovrascritta, Stato::Caricata}) {
            SCOPED_TRACE(std::string(c.comando) + " / " + nome(s));
            prepara(*w, s);
            const QString prima = archivio();
            db.domande.asked.clear();
            c.premi();
            if (s == Stato::Caricata) {
                EXPECT_EQ(db.domande.asked, c.domandeCaricata);
                c.effettoCaricata();
            } else {
                EXPECT_EQ(db.domande.asked, rifiuto);
                EXPECT_EQ(archivio(), prima);
                EXPECT_FALSE(QFile::exists(db.cartella.file("00003LOGO.BMP")));
            }
        }
        // Scale 2 as stored before, for the next command.
        w->BT(6)->click();
        qz::Archivio.DB->execute("DELETE FROM BILANCE WHERE ID = 2");
        qz::Archivio.DB->execute("DELETE FROM IMGBIL WHERE Cod = 2");
        aggiungiBilancia(2, 1, "10.0.0.2", 1002, 1, {{"Barcode", "2CCCCC0DUE00"}});
        qz::Archivio.DB->execute("UPDATE BANCHI SET IDBIL02 = 2 WHERE IdBanco = 1");
        db.inserisci("IMGBIL", {{"Cod", 2}, {"Img", QByteArray("IMG2")}});
    }
}

TEST_F(Comandi, AFailedSaveKeepsEveryValueShown)
{
    auto w = apri();
    conferma(*w, 5);
    ASSERT_TRUE(w->FlgNuova());
    w->TXT(2)->setText("10.0.0.5");
    w->TXT(11)->setText("INTESTAZIONE NUOVA");
    w->CHK(13)->setChecked(true);
    w->BT(2)->click();
    w->TXT(27)->setText("2CCCCC0CINQU");
    tasto(w->TXT(1), Qt::Key_Backspace);
    digita(w->TXT(1), "99999999999");   // a port the integer column cannot take
    db.domande.asked.clear();
    w->BT(4)->click();
    ASSERT_EQ(db.domande.asked.size(), 1);
    EXPECT_TRUE(db.domande.asked.first().startsWith("ERRORE!\n"));
    EXPECT_FALSE(esiste(5));
    // Everything stays as it was typed, on the page it was typed on.
    EXPECT_TRUE(w->FlgCaricata());
    EXPECT_TRUE(w->FlgNuova());
    EXPECT_EQ(w->PaginaCorrente(), 3);
    EXPECT_EQ(w->TXT(0)->text(), "5");
    EXPECT_EQ(w->TXT(1)->text(), "99999999999");
    EXPECT_EQ(w->TXT(2)->text(), "10.0.0.5");
    EXPECT_EQ(w->TXT(27)->text(), "2CCCCC0CINQU");
    w->BT(0)->click();
    EXPECT_EQ(w->TXT(11)->text(), "INTESTAZIONE NUOVA");
    EXPECT_TRUE(w->CHK(13)->isChecked());

    // Corrected, the same window saves.
    tasto(w->TXT(1), Qt::Key_Backspace);
    digita(w->TXT(1), "1005");
    db.domande.asked.clear();
    w->BT(4)->click();
    EXPECT_TRUE(db.domande.asked.isEmpty()) << db.domande.asked.join("|").toStdString();
    EXPECT_EQ(colonna(5, "Porta").toInt(), 1005);
    EXPECT_EQ(colonna(5, "Barcode").toString(), "2CCCCC0CINQU");
    EXPECT_EQ(colonna(5, "TestiFissi21").toString(), "INTESTAZIONE NUOVA");
    EXPECT_EQ(colonna(5, "FlgBold23").toInt(), 1);
    EXPECT_FALSE(w->FlgCaricata());

    // "Trasmetti" whose save fails sends nothing and keeps the window.
    conferma(*w, 5);
    tasto(w->TXT(1), Qt::Key_Backspace);
    digita(w->TXT(1), "99999999999");
    db.domande.asked.clear();
    db.domande.answer(qz::vbYes);
    w->BT(9)->click();
    ASSERT_EQ(db.domande.asked.size(), 2);
    EXPECT_EQ(db.domande.asked.first(), "Salvo prima di inviare?");
    EXPECT_TRUE(db.domande.asked.last().startsWith("ERRORE!\n"));
    EXPECT_TRUE(w->FlgCaricata());
    EXPECT_EQ(w->TXT(1)->text(), "99999999999");
    EXPECT_EQ(colonna(5, "Porta").toInt(), 1005);
}

TEST_F(Comandi, ANewScaleKeepsTheTextsTheStoredScalesShare)
{
    qz::Archivio.DB->execute("UPDATE BILANCE SET TestiFissi21 = ?, TestiFissi11 = ?, TestiFissi01 = ?, "
                             "Allinea21 = 2, FlgBold21 = 1, Dimensioni21 = 3 WHERE ID = 1",
                             {"MACELLERIA ROSSI", "Energia", "Lotto n."});
    auto w = apri();
    conferma(*w, 7);
    ASSERT_TRUE(w->FlgNuova());
    EXPECT_EQ(w->TXT(11)->text(), "MACELLERIA ROSSI");
    w->TXT(2)->setText("10.0.0.7");
    w->BT(4)->click();
    for (int id : {1, 2, 3, 7}) {
        SCOPED_TRACE(id);
        EXPECT_EQ(colonna(id, "TestiFissi21").toString(), "MACELLERIA ROSSI");
        EXPECT_EQ(colonna(id, "TestiFissi11").toString(), "Energia");
        EXPECT_EQ(colonna(id, "TestiFissi01").toString(), "Lotto n.");
        EXPECT_EQ(colonna(id, "Allinea21").toInt(), 2);
        EXPECT_EQ(colonna(id, "FlgBold21").toInt(), 1);
        EXPECT_EQ(colonna(id, "Dimensioni21").toInt(), 3);
    }
    // The first scale of a database starts from the defaults.
    qz::Archivio.DB->execute("DELETE FROM BILANCE");
    conferma(*w, 1);
    EXPECT_EQ(w->TXT(11)->text(), "ORBELA Srl");
    w->TXT(2)->setText("10.0.0.1");
    w->BT(4)->click();
    EXPECT_EQ(colonna(1, "TestiFissi21").toString(), "ORBELA Srl");
    EXPECT_EQ(colonna(1, "TestiFissi11").toString(), "Val. Energetico");
}

TEST_F(Comandi, ADeletedScaleTakesItsPictureAlong)
{
    auto w = apri();
    conferma(*w, 3);
    w->BT(7)->click();
    EXPECT_FALSE(haImmagine(3));
    EXPECT_TRUE(haImmagine(2));
    // Created again with its number, it has no picture to show or send.
    conferma(*w, 3);
    ASSERT_TRUE(w->FlgNuova());
    w->TXT(2)->setText("10.0.0.33");
    w->BT(4)->click();
    ASSERT_TRUE(esiste(3));
    conferma(*w, 3);
    EXPECT_FALSE(w->FlgNuova());
    EXPECT_FALSE(w->FlgImmagine());
    EXPECT_TRUE(w->IMMAGINE()->sfondo().isNull());
}
