/*
 * Checks how SELEZIONA_FILE asks for a picture: the filter text it passes on, the folder it opens
 * in and the path it hands back. The table tests queue scripted answers and inspect the recorded
 * FileRequest, while the last test installs QtDomande through setDomande and works a real
 * QFileDialog. That dialog blocks its caller, so quandoAperta must be called before
 * SELEZIONA_FILE; its action then runs inside the dialog's own event loop.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QTimer>
#include <functional>

#include "qtdomande.h"
#include "seleziona_file.h"
#include "testsupport.h"

namespace {

// Polls with zero-delay timers: while no visible modal window is active the callback queues itself
// again, and once there is one it runs the action on it, one time per call.
void quandoAperta(std::function<void(QWidget*)> azione)
{
    QTimer::singleShot(0, qApp, [azione] {
        QWidget* w = QApplication::activeModalWidget();
        if (!w || !w->isVisible()) {
            quandoAperta(azione);
            return;
        }
        azione(w);
    });
}

// A NUL cannot be written straight into the literals, as fromUtf8 stops at the first one, so the
// swap comes after the conversion: PNG~*.png becomes PNG, NUL, *.png.
QString nul(const char* s)
{
    QString t = QString::fromUtf8(s);
    t.replace('~', QChar(0));
    return t;
}

} // namespace

TEST(SelezionaFile, FilterGetsTuttiLast)
{
    // Rows cover no filter, one pair, two pairs and a last pair without its closing NUL; each
    // result ends in the Tutti pair.
    const struct {
        const char* filtro; // '~' stands for NUL
        const char* atteso;
    } casi[] = {
        {"", "Tutti|*.*"},
        {"Bitmap (*.bmp)~*.bmp~", "Bitmap (*.bmp)|*.bmp|Tutti|*.*"},
        {"Immagini~*.bmp;*.gif;*.jpg~PNG~*.png~", "Immagini|*.bmp;*.gif;*.jpg|PNG|*.png|Tutti|*.*"},
        {"PNG~*.png", "PNG|*.png|Tutti|*.*"},
    };
    for (const auto& c : casi)
        EXPECT_EQ(qz::filtroImmagini(nul(c.filtro)), QString::fromUtf8(c.atteso)) << c.filtro;
}

TEST(SelezionaFile, AsksInThePictureFolder)
{
    qztest::ProgramFolder pf;
    const QString lungo = pf.path() + "/" + QString(300, 'a') + ".bmp";
    const struct {
        bool salva;
        QString risposta; // "" = cancelled
        QString atteso;
    } casi[] = {
        {false, pf.file("IMMAGINI/mela.bmp"), pf.file("IMMAGINI/mela.bmp")},
        {false, "", ""},
        {true, pf.file("IMMAGINI/nuova.bmp"), pf.file("IMMAGINI/nuova.bmp")},
        {false, lungo, ""}, // too long to hand back
    };
    for (const auto& c : casi) {
        qztest::ScriptedDomande domande;
        // An empty answer is left unscripted, which counts as a cancelled dialog.
        if (!c.risposta.isEmpty())
            domande.answerFile(c.risposta);
        const QString r = qz::SELEZIONA_FILE(nullptr, c.salva, "SELEZIONA IMMAGINE",
                                             nul("Bitmap~*.bmp~"));
        EXPECT_EQ(r, c.atteso);
        ASSERT_EQ(domande.fileRequests.size(), 1);
        const qz::FileRequest& q = domande.fileRequests.first();
        EXPECT_EQ(q.save, c.salva);
        EXPECT_EQ(q.initDir, pf.file("IMMAGINI"));
        EXPECT_EQ(q.title, "SELEZIONA IMMAGINE");
        EXPECT_EQ(q.filter, "Bitmap|*.bmp|Tutti|*.*");
        EXPECT_EQ(q.filterIndex, 1);
        EXPECT_TRUE(q.defaultExt.isEmpty());
        // Opening needs an existing file and saving asks before overwriting, so these two flags
        // are opposites.
        EXPECT_EQ(q.mustExist, !c.salva);
        EXPECT_EQ(q.overwritePrompt, c.salva);
    }
}

TEST(SelezionaFile, RealDialogOpensInImmaginiAndKeepsTheCurrentFolder)
{
    qztest::ProgramFolder pf;
    ASSERT_TRUE(QDir(pf.path()).mkpath("IMMAGINI"));
    pf.write("IMMAGINI/mela.bmp", "BM");
    pf.write("IMMAGINI/pera.png", "PNG");
    qz::QtDomande risposte;
    qz::setDomande(&risposte);
    const QString corrente = QDir::currentPath();

    for (const bool scegli : {true, false}) {
        QString cartella, titolo;
        QStringList filtri;
        quandoAperta([&](QWidget* w) {
            auto* d = qobject_cast<QFileDialog*>(w);
            ASSERT_NE(d, nullptr);
            cartella = d->directory().absolutePath();
            titolo = d->windowTitle();
            filtri = d->nameFilters();
            if (scegli) {
                d->selectFile(pf.file("IMMAGINI/mela.bmp"));
                QMetaObject::invokeMethod(d, "accept");
            } else {
                QMetaObject::invokeMethod(d, "reject");
            }
        });
        const QString r = qz::SELEZIONA_FILE(nullptr, false, "SELEZIONA IMMAGINE",
                                             nul("Bitmap (*.bmp)~*.bmp~PNG (*.png)~*.png~"));
        EXPECT_EQ(cartella, QDir(pf.file("IMMAGINI")).absolutePath());
        EXPECT_EQ(titolo, "SELEZIONA IMMAGINE");
        // Two pairs come from the call, the third is the added Tutti.
        ASSERT_EQ(filtri.size(), 3);
        EXPECT_TRUE(filtri[0].startsWith("Bitmap"));
        EXPECT_TRUE(filtri[2].startsWith("Tutti"));
        EXPECT_EQ(r, scegli ? QFileInfo(pf.file("IMMAGINI/mela.bmp")).absoluteFilePath() : QString());
        EXPECT_EQ(QDir::currentPath(), corrente);
    }
    // risposte lives on this stack, so the pointer to it is withdrawn before the test returns.
    qz::setDomande(nullptr);
}
