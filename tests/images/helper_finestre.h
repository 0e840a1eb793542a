#pragma once
// A picture window's test bed: the real database, the converter, a scale of
// the tests' own on 127.0.0.2 as scale 1 and a real FTP server beside it.
#include <gtest/gtest.h>

#include <QDir>
#include <QMutex>

#include "conversione_vestra.h"
#include "finestraimmagini.h"
#include "helper_fakescale.h"
#include "helper_ftpserver.h"
#include "helper_immagini.h"
#include "state.h"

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

} // namespace imgtest
