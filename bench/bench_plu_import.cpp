// The two PLU imports with files of 2,000 articles, as the user runs them:
// "Leggi file" (read, stage, grid) then "Importa nel QZ" (check, write,
// list deleted).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>

#include "ask.h"
#include "database.h"
#include "db.h"
#include "esportaplu.h"
#include "f_importa_danea.h"
#include "f_importa_qz.h"
#include "paths.h"
#include "state.h"
#include "bench_main.h"

namespace {

// Drives the two import windows without a user. Cartella builds a database and writes one input
// file for each import, and Risposte answers the dialogs with the path currently set. The importa
// template then empties PLU_001 off the clock, runs leggiFile and importa on the window, and
// checks the row count after each step. kArticoli sizes the files and is also the count those
// checks expect, so the two cannot drift apart.
constexpr int kArticoli = 2000;

// Every file dialog gets `percorso`, every question Yes.
class Risposte : public qz::Domande {
public:
    // Changed along the way: first the path for the new database, later the file to import.
    QString percorso;
    int chiedi(const QString&, const QString&, int, int, const QStringList&) override { return 1; }
    int msgBox(const QString&, int, const QString&, int) override { return qz::vbYes; }
    QString file(const qz::FileRequest&) override { return percorso; }
    void tastierino(qz::KeypadRequest& r) override { r.SCELTA = 0; }
};

// A program folder with a new database, ten categories and both files.
struct Cartella {
    // Declared first so that it is destroyed last, after the destructor body has closed the
    // database inside it.
    QTemporaryDir dir;
    Risposte risposte;
    QString esportazione, danea;

    Cartella()
    {
        qz::setProgramFolder(dir.path());
        qz::setDomande(&risposte);
        qz::StatoProgramma.BANCO = 1;
        qz::Setting.NUM_RICETTE = 500;
        // Has to be set before CREADB, whose file dialog is answered with it.
        risposte.percorso = dir.filePath("ARCHIVIO.MDB");
        qz::CREADB();
        qz::APRE_DB();
        {
            qz::db::Transaction t(*qz::Archivio.DB);
            for (int c = 1; c <= 10; ++c)
                qz::Archivio.DB->execute("INSERT INTO CATEGORIE_001 (Id, Descrizione) VALUES (?, ?)",
                                         {c, QStringLiteral("REPARTO %1").arg(c)});
            // The remainders spread the values: cod 1234 gets price 35.5, CodMer and Reparto 2,
            // NumTasto 27 and GGScad 234. Multiples of 11 get CodMer 0, which matches none of the
            // ten categories above.
            for (int cod = 1; cod <= kArticoli; ++cod)
                qz::Archivio.DB->execute(
                    "INSERT INTO PLU_001 (Cod, Descrizione1, Descrizione2, TestoGenerico, Prezzo, FlgPrezzo, CodMer, "
                    "NumTasto, Reparto, GGScad, FormatoBCR, Lotto, TipoLotto) VALUES (?, ?, ' ', ' ', ?, 1, ?, ?, ?, "
                    "?, '2000000', 'L1', 3)",
                    {cod, QStringLiteral("ARTICOLO %1").arg(cod), 1.5 + cod % 100, cod % 11, cod % 71, cod % 11,
                     cod % 1000});
            t.commit();
        }
        esportazione = dir.filePath("EXPPLU.CSV");
        // The export is made from the rows just inserted, so it must come before importa deletes
        // them.
        qz::scriviEsportaPlu(*qz::Archivio.DB, 1, esportazione);

        // The invoicing program's file: quoted texts, ";" inside some.
        QByteArray b = "\"Cod.\";\"Descrizione\";\"Tipologia\";\"Categoria\";\"Sottocategoria\";\"Cod. Udm\";"
                       "\"Cod. Iva\";\"Listino 1\";;;;;;;\"Cod. a barre\";\"Note\"\r\n";
        // Cod 42 becomes article "ARTICOLO 42; "SFUSO"" in REPARTO 3, price 42,50, bar code
        // 8001234500042. Doubled quotes stand for one quote inside a quoted text, and the
        // remainder plus 1 keeps the category within the ten that exist.
        for (int cod = 1; cod <= kArticoli; ++cod)
            b += QStringLiteral("%1;\"ARTICOLO %1; \"\"SFUSO\"\"\";\"Articolo\";\"REPARTO %2\";;\"kg\";%3;%4,50;;;;;;;"
                                "\"80012345%5\";\"\"\r\n")
                     .arg(cod)
                     .arg(cod % 10 + 1)
                     .arg(cod % 10)
                     .arg(cod % 100)
                     .arg(cod, 5, 10, QLatin1Char('0'))
                     .toLatin1();
        danea = dir.filePath("DANEA.CSV");
        QFile f(danea);
        f.open(QIODevice::WriteOnly);
        f.write(b);
    }
    ~Cartella()
    {
        qz::CHIUDE_DB();
        qz::setDomande(nullptr);
    }
};

// The file is given as a pointer to member because the Cartella that holds the path is only
// created inside.
template <class Finestra> void importa(benchmark::State& state, QString Cartella::*file)
{
    Cartella c;
    c.risposte.percorso = c.*file;
    // One window serves all rounds. Being declared after c, it is destroyed before the database
    // closes.
    Finestra w;
    for (auto _ : state) {
        state.PauseTiming();
        // Without this, rows left by the constructor or the previous round could satisfy the final
        // count even if nothing was imported.
        qz::Archivio.DB->execute("DELETE FROM PLU_001");
        state.ResumeTiming();
        w.leggiFile();
        if (w.NumRighe() != kArticoli) {
            state.SkipWithError("the file was not staged whole");
            // SkipWithError does not leave a range-based loop by itself, hence the break.
            break;
        }
        w.importa();
        if (qz::Archivio.DB->scalar("SELECT COUNT(*) FROM PLU_001").toInt() != kArticoli) {
            state.SkipWithError("the articles were not imported");
            break;
        }
    }
}

void BM_ImportaEsportazioneQz(benchmark::State& state)
{
    importa<qz::F_IMPORTAPLU>(state, &Cartella::esportazione);
}
BENCHMARK(BM_ImportaEsportazioneQz)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_ImportaDanea(benchmark::State& state) { importa<qz::F_IMPORTAPLU_DANEA>(state, &Cartella::danea); }
BENCHMARK(BM_ImportaDanea)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char** argv) { return eseguiBenchmarkConFinestre(argc, argv); }
