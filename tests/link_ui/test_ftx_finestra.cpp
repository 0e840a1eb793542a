// The transmit window's own behaviour: loading, scale and kind buttons, the
// changed-only buttons, the send-to-all loop, "Interrompi", the log buttons,
// the guard that keeps one run at a time, and the main window's entries.
#include "test_ftx_comune.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <atomic>

#include "db.h"
#include "link.h"
#include "menuprincipale.h"
#include "registra_link.h"
#include "set_info.h"
#include "startup.h"

using namespace ftxtest;
using qz::FTX;

namespace {

// Adds to the shared fixture a count over the trace log. That fixture has already pointed scale 1
// at the tests' own scale, so the tests below start from a window that can really connect.
class Finestra : public FtxProva {
protected:
    // Counts the trace lines that open with the tag followed by " |". The separator is part of the
    // match: "TX |A|" counts for "TX", while a line that merely contains TX further on does not.
    int contaRighe(const QByteArray& tag) const
    {
        int n = 0;
        for (const QByteArray& r : logTx())
            if (r.startsWith(tag + " |"))
                ++n;
        return n;
    }
};

} // namespace

TEST_F(Finestra, InteractiveLoadShowsTheCounterAndAdoptsTheTargetScaleInMemory)
{
    aggiungiBilancia(3, "127.0.0.2", 2003, 4);
    aggiungiBilancia(4, "127.0.0.2", 2004, 9);
    banco({{"IDBIL02", 0}, {"IDBIL03", 3}, {"IDBIL04", 8}, {"IDBIL05", 4}, {"Descrizione", "SALUMI"}});

    // The third argument is the destination scale. It differs from the current scale 1 on purpose,
    // so the checks below can tell the scale asked for from the one stored in the settings.
    auto w = apri(qz::TIPO_INTERATTIVO, 0, 3);
    EXPECT_EQ(w->windowTitle(), "INVIO");
    EXPECT_EQ(w->size(), QSize(800, 600));
    EXPECT_TRUE(w->BOX()->isVisible());
    EXPECT_FALSE(w->BT_STOP()->isVisible());
    for (QPushButton* b : {w->BT_LOG(), w->BT_DEL(), w->BT_EXIT()})
        EXPECT_TRUE(b->isVisible());
    // Slot 2 holds 0 and slot 4 a missing scale: gaps stay gaps; slot 5 is past the four.
    const bool visibili[4] = {true, false, true, false};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(w->SelBil(i)->isVisible(), visibili[i]) << i;
    // The empty slot keeps its gap: scale 3 stands in the third of four places.
    EXPECT_GE(w->SelBil(2)->x() - w->SelBil(0)->x(), 2 * w->SelBil(0)->width());
    EXPECT_EQ(w->SelBil(0)->text(), "1");
    EXPECT_EQ(w->SelBil(2)->text(), "3");
    EXPECT_EQ(w->SelBil(2)->property("tag").toString(), "BRENDO MAX");
    EXPECT_EQ(w->NOMEBANCO()->text(), "SALUMI");

    // Memory says 3 while the ini file still says 1: opening the window for a given scale does not
    // change the stored choice. A click on a scale button does write it, as the next test checks.
    EXPECT_EQ(qz::StatoProgramma.ATTUALEBIL, 3);
    EXPECT_EQ(qz::LEGGI_INI("ATTUALEBIL"), "1");
    EXPECT_EQ(w->NUMERO()->text(), "3");
    EXPECT_EQ(w->IP()->text(), "127.0.0.2");
    EXPECT_EQ(w->PORTA()->text(), "2003");
    EXPECT_EQ(w->MODBIL()->text(), "BRENDO MAX");
    EXPECT_EQ(w->richiesta().IdBilDest, 3);
    EXPECT_EQ(w->palette().color(QPalette::Window), QColor(4, 4, 26));
}

TEST_F(Finestra, AScaleButtonMakesItsScaleCurrentEverywhere)
{
    aggiungiBilancia(3, "127.0.0.2", 2003, 3);
    banco({{"IDBIL03", 3}});
    auto w = apri(qz::TIPO_INTERATTIVO);
    EXPECT_EQ(w->NUMERO()->text(), "1");
    // SelBil counts from 0, so index 2 is the button of slot 3, filled by IDBIL03. The click has
    // to update the program state, the ini file, the request, the link address and the labels
    // together; if one lagged behind, the window could show one scale and send to another.
    w->SelBil(2)->click();
    EXPECT_EQ(qz::StatoProgramma.ATTUALEBIL, 3);
    EXPECT_EQ(qz::LEGGI_INI("ATTUALEBIL"), "3");
    EXPECT_EQ(w->richiesta().Tipo, qz::TIPO_INTERATTIVO);
    EXPECT_EQ(w->richiesta().IdBilDest, 3);
    EXPECT_EQ(qz::Connessione.Porta, "2003");
    EXPECT_EQ(qz::BilanciaCorrente.ID, 3);
    EXPECT_EQ(w->NUMERO()->text(), "3");
    EXPECT_EQ(w->PORTA()->text(), "2003");
    EXPECT_EQ(w->MODBIL()->text(), "TALMO K2");
}

TEST_F(Finestra, NothingToSendLeavesOnlyTheLogAndCloseButtons)
{
    auto w = apri(qz::TIPO_INTERATTIVO);
    w->BT_SCELTA(0)->click();
    // The click returns with the run started but its queue not yet built, so the preparation text
    // and the title can be read here. The work goes on once finito() lets events run.
    EXPECT_TRUE(w->inCorso());
    EXPECT_EQ(w->MESS()->text(), "Preparazione messaggi da inviare...");
    EXPECT_EQ(w->windowTitle(), "INVIO : PLU");
    ASSERT_TRUE(finito(*w));
    EXPECT_EQ(w->MESS()->text(), "Non c'e' nulla da inviare!");
    EXPECT_FALSE(w->BOX()->isVisible());
    EXPECT_FALSE(w->BT_STOP()->isVisible());
    for (QPushButton* b : {w->BT_LOG(), w->BT_DEL(), w->BT_EXIT()})
        EXPECT_TRUE(b->isVisible() && b->isEnabled());
    // The empty queue is noticed before the link is opened, so the scale sees no connection. The
    // kind buttons stay hidden as well, unlike after a run that sent something.
    EXPECT_EQ(scala.connessioni(), 0);
    EXPECT_TRUE(db.cartella.read("LOG_OPERAZIONI.TXT").contains("INVIO : PLU\r\n"));
}

TEST_F(Finestra, ARunHoldsTheWindowAndTheLinkUntilItEnds)
{
    inserisciPlu(12);
    auto w = apri(qz::TIPO_INTERATTIVO);
    w->BT_SCELTA(0)->click();
    ASSERT_TRUE(w->inCorso());
    EXPECT_TRUE(w->BT_STOP()->isVisible());
    EXPECT_FALSE(w->BOX()->isVisible());
    EXPECT_FALSE(w->BT_EXIT()->isVisible());
    for (int i = 0; i < 4; ++i)
        EXPECT_FALSE(w->SelBil(i)->isEnabled());
    for (int k = 0; k < 7; ++k)
        EXPECT_FALSE(w->BT_SCELTA(k)->isEnabled());

    // Another job cannot take the link, and the window does not close.
    {
        // The inner braces destroy this refused job before the run goes on. It is tried while the
        // window's run is pending, which shows that the link is taken from the click and not from
        // the first message.
        qz::LinkJob altro;
        EXPECT_FALSE(altro.ok());
    }
    // Both ways out are tried, since Escape in a Qt dialog goes through reject() and not through
    // close(). Neither may hide the window while its run holds the link.
    EXPECT_FALSE(w->close());
    w->reject();
    EXPECT_TRUE(w->isVisible());

    ASSERT_TRUE(finito(*w));
    EXPECT_EQ(ricevuti().size(), 24);
    EXPECT_EQ(w->corseFinite(), 1);
    EXPECT_TRUE(w->BOX()->isVisible());
    EXPECT_TRUE(w->SelBil(0)->isEnabled());
    // Obtaining the job here proves that the run gave the link back. The job lives to the end of
    // the test, so the close that follows also shows that an idle window can close while another
    // job holds the link.
    qz::LinkJob dopo;
    EXPECT_TRUE(dopo.ok());
    EXPECT_TRUE(w->close());
}

TEST_F(Finestra, StopDuringTheSendLoopEndsAfterTheMessageInProgressAndKeepsTheMarks)
{
    inserisciPlu(12);
    auto w = apri(qz::TIPO_INTERATTIVO);
    QPushButton* stop = w->BT_STOP();
    // The message number counts from 0, so n == 2 is the third message. The run finishes that one
    // and stops, which leaves the first 3 of the 24 frames. The click is queued because widgets
    // may be touched only from the GUI thread and the scale's handler need not run there.
    scala.suMessaggio([stop](int n, const QByteArray&) {
        if (n == 2)
            QMetaObject::invokeMethod(stop, "click", Qt::QueuedConnection);
    });
    w->BT_SCELTA(0)->click();
    ASSERT_TRUE(finito(*w));
    EXPECT_EQ(ricevuti(), soloFrame(messaggiPlu(12)).mid(0, 3));
    EXPECT_EQ(w->esito(), FTX::Esito::Interrotto);
    EXPECT_EQ(w->MESS()->text(), "Invio interrotto: dati non segnati come inviati");
    // The three messages that did arrive clear nothing: an interrupted run leaves mask and flag as
    // they were, so a later changed-only send still includes this PLU.
    EXPECT_EQ(maschera(12), QString(30, u'1'));
    EXPECT_EQ(variato(12), 1);
    EXPECT_TRUE(w->BOX()->isVisible());
}

TEST_F(Finestra, ChangedOnlyPluButtonSendsTheMarkedFieldsThenClearsEveryMark)
{
    QString m(30, u'0');
    // Mask positions are 1-based in messaggiPlu(), so m[0] is position 1, the description, and
    // m[4] is position 5, the price.
    m[0] = u'1';
    m[4] = u'1';
    inserisciPlu(5, m);
    // This PLU has no marks and its changed flag is 0. It must add no frame to the run, so a frame
    // with key 000006 would break the exact comparison below.
    inserisciPlu(6, QString(30, u'0'), 0);
    auto w = apri(qz::TIPO_INTERATTIVO);
    w->BT_SOLOVAR(5)->click();
    EXPECT_EQ(w->richiesta().Selezione, qz::SEL_PLU_VARIATI);
    ASSERT_TRUE(finito(*w));
    const QList<CampoPlu> campi = messaggiPlu(5);
    // Frames follow queue order, not mask order: position 5 is entry 0 of the list and position 1
    // is entry 3, so the price goes out before the description.
    EXPECT_EQ(ricevuti(), Messaggi({campi.at(0).frame, campi.at(3).frame}));
    for (int cod : {5, 6}) {
        EXPECT_EQ(maschera(cod), QString(30, u'0'));
        EXPECT_EQ(variato(cod), 0);
    }
}

TEST_F(Finestra, ASinglePluRunMarksOnlyThatPluAsSent)
{
    inserisciPlu(5);
    inserisciPlu(12);
    // With a kind other than the interactive one the run starts from the loading itself, without a
    // click. The selection 12 limits both what is sent and which marks are cleared; PLU 5 is just
    // as marked and must stay so.
    auto w = apri(qz::TIPO_PLU, 12);
    ASSERT_TRUE(finito(*w));
    EXPECT_EQ(ricevuti(), soloFrame(messaggiPlu(12)));
    EXPECT_EQ(maschera(12), QString(30, u'0'));
    EXPECT_EQ(variato(12), 0);
    EXPECT_EQ(maschera(5), QString(30, u'1'));
    EXPECT_EQ(variato(5), 1);
}

TEST_F(Finestra, OfflineEveryMessageCountsAsAnsweredAndNothingIsTraced)
{
    inserisciPlu(12);
    puntaBilancia(1, "127.0.0.1", 1001);
    auto w = apri(qz::TIPO_PLU);
    w->impostaPause(20, 2);
    ASSERT_TRUE(finito(*w));
    EXPECT_EQ(w->MESS()->text(), "Invio terminato");
    EXPECT_EQ(contaRighe("TX") + contaRighe("RX"), 0);
    EXPECT_EQ(maschera(12), QString(30, u'0'));
    EXPECT_EQ(scala.connessioni(), 0);
}

TEST_F(Finestra, SendToAllStopsAtAnUnreachableScaleAndReturnsToTheFirstScale)
{
    inserisciPlu(12);
    aggiungiBilancia(3, "127.0.0.2", qztest::FakeScale::portaLibera());
    // Scale 4 shares the address and port of scale 1. If the loop went on past the failure, its
    // frames would land in the same list as a second set of 24, and the comparison with a single
    // set would fail.
    aggiungiBilancia(4, "127.0.0.2", scala.porta());
    banco({{"IDBIL02", 0}, {"IDBIL03", 3}, {"IDBIL04", 4}, {"FLGTUTTE", 1}});
    auto w = apri(qz::TIPO_INTERATTIVO);
    EXPECT_TRUE(w->CHK()->isChecked());
    QStringList esiti;
    QList<int> bilance;
    // The signal comes once per scale, before the loop writes its closing summary. Text and
    // current scale must be captured here, because after finito() the label holds the summary and
    // the current scale is back to 1.
    QObject::connect(w.get(), &FTX::corsaTerminata, [&] {
        esiti << w->MESS()->text();
        bilance << qz::StatoProgramma.ATTUALEBIL;
    });
    w->BT_SCELTA(0)->click();
    ASSERT_TRUE(finito(*w));
    EXPECT_EQ(esiti, QStringList({"Invio terminato", "Impossibile connettersi alla bilancia"}));
    EXPECT_EQ(bilance, QList<int>({1, 3}));
    EXPECT_EQ(ricevuti(), soloFrame(messaggiPlu(12)));  // scale 4 got nothing
    EXPECT_EQ(qz::StatoProgramma.ATTUALEBIL, 1);
    EXPECT_EQ(qz::LEGGI_INI("ATTUALEBIL"), "1");
    // The end names the scale that failed and those that got nothing.
    EXPECT_EQ(w->MESS()->text(), "Bilancia 3: Impossibile connettersi alla bilancia\r\nNon inviato alle bilance: 4");
    EXPECT_EQ(qz::DatiBanco.FLGTUTTE, 1);
    // Scale 3 still lacks the PLUs: the marks stay.
    EXPECT_EQ(maschera(12), QString(30, u'1'));
    EXPECT_EQ(variato(12), 1);
}

TEST_F(Finestra, ChangedRecipesGoToEveryScaleAndTheMarksAreClearedOnce)
{
    qztest::FakeScale seconda;
    ASSERT_TRUE(seconda.avvia());
    aggiungiBilancia(2, seconda.host(), seconda.porta());
    banco({{"IDBIL02", 2}});
    const QString tabella = db.tabellaBanco("RICETTE_");
    db.inserisci(tabella, {{"IdRicetta", 1}, {"TipoFNT", 0}, {"FlgDurva", 0}, {"RigoV1", "UNO"}, {"RigoP1", "111"},
                           {"CampiModificati", QString(30, u'1')}});
    db.inserisci(tabella, {{"IdRicetta", 2}, {"TipoFNT", 0}, {"FlgDurva", 0}, {"RigoV1", "DUE"},
                           {"CampiModificati", QString(30, u'0')}});
    // The mask is left out here, and this recipe still counts as changed: it is sent together with
    // recipe 1, while recipe 2 with its mask of zeros is skipped.
    db.inserisci(tabella, {{"IdRicetta", 3}, {"TipoFNT", 1}, {"FlgDurva", 0}, {"RigoV1", "TRE"}});

    auto w = apri(qz::TIPO_INTERATTIVO);
    w->impostaPause(20, 2);
    int pulizie = 0;
    QObject::connect(w.get(), &FTX::corsaTerminata, [&] {
        // At the start recipe 2 alone has a mask of zeros, so a count of 3 means that the marks
        // were cleared. The expected 0 covers both runs: even at the signal of the last scale the
        // clearing has not happened yet.
        if (qz::Archivio.DB->scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE CampiModificati = ?").arg(tabella),
                                    {QString(30, u'0')}).toInt() == 3)
            ++pulizie;
    });
    w->CHK()->click();
    EXPECT_EQ(qz::DatiBanco.FLGTUTTE, 1);
    w->BT_SOLOVAR(6)->click();
    ASSERT_TRUE(finito(*w));

    for (const qztest::FakeScale* s : {&scala, &seconda}) {
        const Messaggi m = s->messaggi();
        // Two recipes of 109 messages each. Offsets repeat per recipe: index 36 is the font byte
        // of recipe 1 and 109 + 36 = 145 that of recipe 3, where TipoFNT 0 goes out as byte 1 and
        // TipoFNT 1 as byte 2.
        ASSERT_EQ(m.size(), 2 * 109);
        EXPECT_EQ(m.at(0), record(9, '0', 1, {}, 'C'));
        EXPECT_EQ(m.at(36), record(8, 'd', 1, QByteArray(1, '\x01')));
        EXPECT_EQ(m.at(109 + 36), record(8, 'd', 3, QByteArray(1, '\x02')));
        EXPECT_EQ(m.at(109 + 73), record(8, '0', 3, "TRE"));
    }
    EXPECT_EQ(pulizie, 0);  // not after the first scale
    EXPECT_EQ(qz::Archivio.DB->scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE CampiModificati = ?").arg(tabella),
                                      {QString(30, u'0')}).toInt(), 3);
    EXPECT_EQ(qz::StatoProgramma.ATTUALEBIL, 1);
}

TEST_F(Finestra, ChangedPlusGoToEveryScaleAndTheMarksAreClearedOnce)
{
    qztest::FakeScale seconda;
    ASSERT_TRUE(seconda.avvia());
    aggiungiBilancia(2, seconda.host(), seconda.porta());
    banco({{"IDBIL02", 2}, {"FLGTUTTE", 1}});
    QString m(30, u'0');
    m[0] = u'1';
    m[4] = u'1';
    inserisciPlu(5, m);
    inserisciPlu(6, QString(30, u'0'), 0);

    auto w = apri(qz::TIPO_INTERATTIVO);
    w->impostaPause(20, 2);
    QStringList dopoOgniCorsa;
    // Takes a snapshot of PLU 5's mask and flag at the end of each scale's run. Both snapshots
    // must still show the marks, the second included, since they are cleared once the whole loop
    // has succeeded.
    QObject::connect(w.get(), &FTX::corsaTerminata,
                     [&] { dopoOgniCorsa << QStringLiteral("%1 %2").arg(maschera(5)).arg(variato(5)); });
    w->BT_SOLOVAR(5)->click();
    ASSERT_TRUE(finito(*w));

    // The second scale gets the same fields as the first: the marks outlive the first run.
    const QList<CampoPlu> campi = messaggiPlu(5);
    const Messaggi attesi{campi.at(0).frame, campi.at(3).frame};
    EXPECT_EQ(scala.messaggi(), attesi);
    EXPECT_EQ(seconda.messaggi(), attesi);
    EXPECT_EQ(dopoOgniCorsa, QStringList({m + " 1", m + " 1"}));
    for (int cod : {5, 6}) {
        EXPECT_EQ(maschera(cod), QString(30, u'0'));
        EXPECT_EQ(variato(cod), 0);
    }
    EXPECT_EQ(qz::StatoProgramma.ATTUALEBIL, 1);
    EXPECT_EQ(qz::DatiBanco.FLGTUTTE, 1);
}

// Changes saved on the same database file by another connection while a
// run is sending keep their marks: the run clears only the rows it queued,
// as they were when queued; alone or in a send to all scales.
TEST_F(Finestra, ChangesSavedDuringATransmitRunKeepTheirMarks)
{
    qztest::FakeScale seconda;
    ASSERT_TRUE(seconda.avvia());
    aggiungiBilancia(2, seconda.host(), seconda.porta());
    QString m(30, u'0');
    m[0] = u'1';
    const QString file = qz::StatoProgramma.ATTUALEDB;
    const QString tabella = db.tabellaBanco("PLU_");
    QString altra(30, u'0');
    altra[2] = u'1';
    // PLU 6 is queued with mask "100..." and saved again as "101...". The run must compare the row
    // with what it queued, or clearing by code alone would lose the change at position 3.
    const QString dopo = QString(m).replace(2, 1, u'1');
    // Shared and atomic because the scale's handler may run on another thread and stays installed
    // in a fixture member that outlives this function. For the same reason the handler captures by
    // value.
    auto salvata = std::make_shared<std::atomic<bool>>(false);
    // At the first message, another program saves PLU 6 again and marks 7.
    scala.suMessaggio([=](int, const QByteArray&) {
        // exchange() returns the previous value, so the first message does the saving and later
        // ones return at once. The flag is reset for each case, which lets the save happen again
        // in the send to all scales.
        if (salvata->exchange(true))
            return;
        auto d = qz::db::Database::open(file);
        d->execute(QStringLiteral("UPDATE %1 SET Prezzo = 9.5, FlgVariato = 1, CampiModificati = ? WHERE Cod = 6").arg(tabella),
                   {dopo});
        d->execute(QStringLiteral("UPDATE %1 SET FlgVariato = 1, CampiModificati = ? WHERE Cod = 7").arg(tabella), {altra});
    });
    for (const Destinatari& c : kUnaOTutte) {
        SCOPED_TRACE(c.nome);
        qz::Archivio.DB->execute("DELETE FROM " + tabella);
        inserisciPlu(5, m);
        inserisciPlu(6, m);
        inserisciPlu(7, QString(30, u'0'), 0);
        banco({{"IDBIL02", 2}, {"FLGTUTTE", c.tutte}});
        *salvata = false;
        seconda.azzera();

        auto w = apri(qz::TIPO_INTERATTIVO);
        w->impostaPause(20, 2);
        w->BT_SOLOVAR(5)->click();
        ASSERT_TRUE(finito(*w));
        EXPECT_EQ(w->MESS()->text(), c.testo);
        // Without this check the test could pass with no change ever saved during the run, and the
        // marks of 6 and 7 would be judged on nothing.
        EXPECT_TRUE(salvata->load());
        EXPECT_EQ(seconda.messaggi().isEmpty(), c.tutte == 0);
        // PLU 5 went out as queued; 6 changed after it was queued, 7 was not queued.
        EXPECT_EQ(maschera(5), QString(30, u'0'));
        EXPECT_EQ(variato(5), 0);
        EXPECT_EQ(maschera(6), dopo);
        EXPECT_EQ(variato(6), 1);
        EXPECT_EQ(maschera(7), altra);
        EXPECT_EQ(variato(7), 1);
    }
}

TEST_F(Finestra, AStopBeforeTheQueueIsBuiltEndsTheSendToAllLoopWithNothingSent)
{
    qztest::FakeScale seconda;
    ASSERT_TRUE(seconda.avvia());
    aggiungiBilancia(2, seconda.host(), seconda.porta());
    banco({{"IDBIL02", 2}, {"FLGTUTTE", 1}});
    inserisciPlu(12);

    auto w = apri(qz::TIPO_INTERATTIVO);
    QStringList esiti;
    QObject::connect(w.get(), &FTX::corsaTerminata, [&] { esiti << w->MESS()->text(); });
    w->BT_SCELTA(0)->click();
    ASSERT_TRUE(w->BT_STOP()->isVisible());
    // Stop is clicked before any event is processed, so the request is already there when the
    // builder starts. This is the earliest point at which a user could stop a run.
    w->BT_STOP()->click();
    ASSERT_TRUE(finito(*w));

    // The builder stops at its first record: nothing queued, no connection,
    // and the loop leaves before the second scale.
    EXPECT_EQ(esiti, QStringList({"Invio interrotto: dati non segnati come inviati"}));
    EXPECT_EQ(scala.connessioni() + seconda.connessioni(), 0);
    EXPECT_EQ(db.coda().size(), 0);
    EXPECT_EQ(maschera(12), QString(30, u'1'));
    EXPECT_EQ(variato(12), 1);
    EXPECT_EQ(qz::StatoProgramma.ATTUALEBIL, 1);
    EXPECT_EQ(w->MESS()->text(), "Bilancia 1: Invio interrotto: dati non segnati come inviati\r\nNon inviato alle bilance: 2");
    EXPECT_FALSE(w->BT_STOP()->isVisible());
    EXPECT_TRUE(w->BT_EXIT()->isVisible() && w->BT_EXIT()->isEnabled());
}

TEST_F(Finestra, TheLogButtonsOpenAndDeleteTheTraceLog)
{
    QStringList aperti;
    // Replaces the opener with one that notes the path, so no external program starts. It refers
    // to a local list, which is why the fixture's TearDown() resets it.
    FTX::setApriLog([&](const QString& p) { aperti << p; });
    auto w = apri(qz::TIPO_INTERATTIVO);
    const QString log = db.cartella.file("LOG_TX.TXT");

    QFile::remove(log);
    w->BT_LOG()->click();
    EXPECT_TRUE(aperti.isEmpty());

    db.cartella.write("LOG_TX.TXT", "TX |A|\r\n");
    w->BT_LOG()->click();
    EXPECT_EQ(aperti, QStringList({log}));

    struct Caso {
        int risposta;
        bool resta;
    };
    // The order matters, as one file serves the three cases: "no" and 0, which is neither answer,
    // must leave it in place for the next case, and "yes" comes last because it removes it. The
    // answer is set before the click, which asks the question at once.
    for (const Caso& c : {Caso{qz::vbNo, true}, Caso{0, true}, Caso{qz::vbYes, false}}) {
        db.domande.answer(c.risposta);
        w->BT_DEL()->click();
        EXPECT_EQ(db.domande.asked.last(), "Confermi?");
        EXPECT_EQ(QFile::exists(log), c.resta) << c.risposta;
    }
    // No file to delete: the failure is traced.
    db.domande.answer(qz::vbYes);
    w->BT_DEL()->click();
    // Tracing the failure creates the log again, so the file holds this single line.
    EXPECT_EQ(logTx(), QList<QByteArray>({"ERRORE |File non trovato|"}));
}

TEST(FtxMenu, TheTransmitEntriesOpenTheWindowForTheCurrentScale)
{
    qz::REGISTRA_LINK();
    linkuitest::ProgrammaAvviato programma;
    ASSERT_TRUE(programma.avvia());
    qz::StatoProgramma.ATTUALEBIL = 1;
    {
        // The block destroys the main window before the database is closed below.
        qz::MENUPRINCIPALE main;
        main.show();
        QAction* voce = main.findChild<QAction*>("MnTX0");
        ASSERT_TRUE(voce);
        EXPECT_TRUE(voce->isEnabled());
        EXPECT_TRUE(main.findChild<QAction*>("SEND")->isEnabled());

        QStringList viste;
        auto guarda = [&] {
            // The window opens modally and the trigger does not return until it closes. The check
            // is therefore scheduled beforehand: it runs inside the dialog's own event loop, notes
            // what it sees and clicks the exit button. Without it the test would hang.
            QTimer::singleShot(0, [&] {
                auto* f = qztest::attendiModale<FTX>();
                viste << QStringLiteral("%1 %2 %3 %4 %5").arg(f->windowTitle(), f->NUMERO()->text())
                             .arg(f->parentWidget() == &main).arg(f->BOX()->isVisible())
                             .arg(f->richiesta().IdBilDest);
                f->BT_EXIT()->click();
            });
        };
        guarda();
        voce->trigger();
        guarda();
        main.info()->BINFO(3)->click();
        // Title, scale number, parent is the main window, buttons visible, destination. The final
        // 0 means that both entries name no scale and the window falls back on the current one,
        // here 1.
        EXPECT_EQ(viste, QStringList({"INVIO 1 1 1 0", "INVIO 1 1 1 0"}));
    }
    qz::CHIUDE_DB();
}

TEST_F(Finestra, OpeningWhileAnotherJobHoldsTheLinkLeavesItsAddressAlone)
{
    qztest::ScriptedDomande domande;
    qz::LinkJob altro;
    ASSERT_TRUE(altro.ok());
    // Made-up values that no scale in the database has, so any rewrite of the address by the
    // opening would show. The job that holds the link may be using them.
    qz::Connessione.IP = QStringLiteral("10.1.2.3");
    qz::Connessione.Porta = QStringLiteral("4321");
    qz::RichiestaT richiesta;
    richiesta.Tipo = qz::TIPO_INTERATTIVO;
    // This is the window's static entry, not the fixture's apri(). When the link is busy it asks
    // its question and returns without staying open, so nothing has to be scheduled to close it.
    FTX::apri(nullptr, richiesta);
    EXPECT_EQ(qz::Connessione.IP, "10.1.2.3");
    EXPECT_EQ(qz::Connessione.Porta, "4321");
    ASSERT_EQ(domande.asked.size(), 1);
    EXPECT_EQ(domande.asked[0], "Collegamento occupato da un'altra operazione!");
}
