#pragma once
// A picture window's test bed: the real database, the converter, a scale of
// the tests' own on 127.0.0.2 as scale 1 and a real FTP server beside it.
#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QMutex>

#include "conversione_vestra.h"
#include "finestraimmagini.h"
#include "helper_fakescale.h"
#include "helper_ftpserver.h"
#include "helper_immagini.h"
#include "ini.h"
#include "state.h"
#include "uclistaimmaggini.h"

namespace imgtest {

class FinestraProva : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(db.ok());
        ASSERT_TRUE(installaPixpack(db.cartella.path()));
        ASSERT_TRUE(scala.avvia());
        qz::FinestraImmagini::impostaPause(0);
        qz::impostaPauseConversione(0);
        puntaBilancia(1, scala.host(), scala.porta());
        qz::BilanciaCorrente = {};
        qz::Connessione = {};
        db.domande.asked.clear();
    }
    void TearDown() override
    {
        qz::FinestraImmagini::impostaPause(100);
        qz::impostaPauseConversione(200);
    }
    bool avviaFtp()
    {
        if (!ftp.avvia())
            return false;
        ftp.configuraLink();
        QDir().mkpath(ftp.percorso(QStringLiteral("THMT")));
        return true;
    }
    void puntaBilancia(int id, const QString& ip, int porta)
    {
        db.aggiorna(QStringLiteral("BILANCE"), QStringLiteral("ID"), id, {{"IP", ip}, {"Porta", porta}});
    }
    void aggiungiBilancia(int id, const QString& ip, int porta)
    {
        db.inserisci(QStringLiteral("BILANCE"),
                     {{"ID", id}, {"NBanco", 1}, {"Modello", 1}, {"IP", ip}, {"Porta", porta}});
    }
    // Waits for the window's first scale (Timer1).
    bool caricata(qz::FinestraImmagini& w)
    {
        return qztest::attendiFinche([&] { return w.avviata(); });
    }
    // "A then B then C" appear in this order (other texts may lie between).
    static bool inOrdine(const QStringList& storia, const QStringList& attesi)
    {
        int i = 0;
        for (const QString& s : storia)
            if (i < attesi.size() && s == attesi[i])
                ++i;
        return i == attesi.size();
    }

    qztest::ArchivioProva db;
    qztest::FakeScale scala;
    qztest::FtpServer ftp;
};

// What can go wrong in an upload after the user confirmed it, and what the
// message then names.
enum class Guasto { SenzaPixpack, AccessoRifiutato, InvioFallito, TempVecchi };
struct CasoGuasto {
    Guasto guasto;
    const char* nome;
    const char* messaggio;
};
inline const CasoGuasto kGuasti[] = {
    {Guasto::SenzaPixpack, "NoConverter", "PIXPACK non trovato nella cartella del programma"},
    {Guasto::AccessoRifiutato, "LogOnRefused", "Accesso FTP alla bilancia non riuscito (cartella THMT)"},
    {Guasto::InvioFallito, "PutFails", " alla bilancia non riuscito"},
    {Guasto::TempVecchi, "StaleReadOnlyHandOver", "TEMP.bmp lasciato da un'altra elaborazione"},
};
inline std::string nomeGuasto(const ::testing::TestParamInfo<CasoGuasto>& i) { return i.param.nome; }
inline void PrintTo(const CasoGuasto& c, std::ostream* os) { *os << c.nome; }

class UploadGuasto : public FinestraProva, public ::testing::WithParamInterface<CasoGuasto> {
protected:
    // Brings about the fault; `remoto` is the name the upload puts.
    void provoca(const QString& remoto)
    {
        ASSERT_TRUE(avviaFtp()) << ftp.errore().toStdString();
        switch (GetParam().guasto) {
        case Guasto::SenzaPixpack:
            ASSERT_TRUE(QFile::remove(db.cartella.file(QStringLiteral("pixpack"))));
            break;
        case Guasto::AccessoRifiutato:
            qz::SCRIVI_INI(QStringLiteral("PASSWORD_FTP"), QStringLiteral("non-questa"));
            break;
        case Guasto::InvioFallito:
            // A folder where the file should go: the server refuses the put.
            ASSERT_TRUE(QDir().mkpath(ftp.percorso(QStringLiteral("THMT/") + remoto + QStringLiteral("/x"))));
            break;
        case Guasto::TempVecchi: {
            // Another account's run left them read-only; the program never
            // deletes a file its owner may not write, root or not.
            QDir(db.cartella.path()).mkpath(QStringLiteral("APPOGGIO"));
            db.cartella.write(QStringLiteral("APPOGGIO/TEMP.bmp"), figura(tinta(4, 2, Qt::red)));
            db.cartella.write(QStringLiteral("APPOGGIO/TEMP.bin"), QByteArray(4 * 2 * 2, '\x1F'));
            for (const char* f : {"APPOGGIO/TEMP.bmp", "APPOGGIO/TEMP.bin"})
                ASSERT_TRUE(QFile::setPermissions(db.cartella.file(QString::fromLatin1(f)),
                                                  QFileDevice::ReadOwner | QFileDevice::ReadGroup |
                                                      QFileDevice::ReadOther));
            break;
        }
        }
    }
    // The regular files the server holds in THMT.
    QStringList fileSulServer() const
    {
        QStringList r;
        QDirIterator it(ftp.percorso(QStringLiteral("THMT")), QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            r << it.next();
        return r;
    }
    // Picture `codice` (cell 1 of window W) stored and ticked, the fault
    // brought about, then the upload button `pulsante` confirmed.
    template <class W>
    void provaUpload(int codice, int pulsante, const QString& remoto)
    {
        salvaImmagine(db, codice, figura(tinta(8, 8, Qt::red)));
        provoca(remoto);
        W w;
        w.show();
        ASSERT_TRUE(caricata(w));
        w.LISTIMG()->setSelezionato(1, true);
        db.domande.asked.clear();
        db.domande.answer(qz::vbYes);
        w.Cmd(pulsante)->click();
        verificaFallito(w);
    }
    // The upload ended telling what failed, with nothing on the scale.
    void verificaFallito(qz::FinestraImmagini& w)
    {
        EXPECT_FALSE(w.storiaStato().contains(QStringLiteral("UPLOAD CONCLUSO")))
            << w.storiaStato().join("|").toStdString();
        EXPECT_EQ(w.LINFO()->text(), QStringLiteral("UPLOAD NON RIUSCITO: INVIATI 0 FILE SU 1"));
        const QString messaggio = db.domande.asked.value(db.domande.asked.size() - 1);
        EXPECT_TRUE(messaggio.contains(QString::fromUtf8(GetParam().messaggio))) << messaggio.toStdString();
        EXPECT_TRUE(messaggio.endsWith(QStringLiteral("File inviati alla bilancia: 0 su 1"))) << messaggio.toStdString();
        EXPECT_TRUE(fileSulServer().isEmpty()) << fileSulServer().join("|").toStdString();
        EXPECT_EQ(scala.messaggi(), QList<QByteArray>({"r", "s"}));
        EXPECT_TRUE(w.FrameStop()->isHidden());
    }
};

} // namespace imgtest
