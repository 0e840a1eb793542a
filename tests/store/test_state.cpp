/*
 * Pins the fixed colours, the counter suffix text and the start values of the shared qz records.
 * The last test reads those records as it finds them, so it holds only while no earlier test in
 * the same process has filled them.
 */
#include <gtest/gtest.h>

#include "state.h"

TEST(State, ColoursAreTheFifteenFixedValues)
{
    // Cleared first, so values left by an earlier fill cannot pass for the work of IMPOSTA_COLORI.
    qz::Colori = {};
    qz::IMPOSTA_COLORI();
    auto rgb = [](int r, int g, int b) { return r + 256 * g + 65536 * b; };
    const int32_t expected[15] = {
        rgb(210, 180, 140), rgb(255, 239, 213), rgb(255, 218, 185), rgb(245, 245, 245), rgb(173, 255, 47),
        rgb(245, 222, 179), rgb(211, 211, 211), rgb(170, 155, 160), rgb(170, 175, 170), rgb(72, 61, 139),
        rgb(4, 4, 26),      rgb(44, 35, 43),    rgb(152, 251, 152), rgb(175, 238, 238), rgb(219, 112, 147)};
    const qz::ColoriT& c = qz::Colori;
    const int32_t got[15] = {c.Colore01, c.Colore02, c.Colore03, c.Colore04, c.Colore05,
                             c.Colore06, c.Colore07, c.Colore08, c.Colore09, c.Colore10,
                             c.Colore11, c.Colore12, c.Colore13, c.Colore14, c.Colore15};
    for (int i = 0; i < 15; ++i)
        EXPECT_EQ(got[i], expected[i]) << "Colore" << i + 1;
    // Checks the lambda too, red in the low byte: 4 + 256 * 4 + 65536 * 26 = 1704964.
    EXPECT_EQ(c.Colore11, 1704964);
    EXPECT_EQ(c.Colore12, 2827052);
}

TEST(State, CounterSuffixHasAtLeastThreeDigits)
{
    // The sign is not counted among the three digits: -5 gives -005.
    const std::pair<int, const char*> cases[] = {
        {1, "001"}, {7, "007"}, {42, "042"}, {123, "123"}, {1234, "1234"}, {0, "000"}, {-5, "-005"}};
    for (const auto& [banco, suffix] : cases)
        EXPECT_EQ(qz::suffissoBanco(banco), QString::fromLatin1(suffix)) << banco;
}

TEST(State, RecordsStartEmpty)
{
    EXPECT_TRUE(qz::StatoProgramma.ATTUALEDB.isEmpty());
    EXPECT_EQ(qz::Setting.NUM_RICETTE, 0);
    EXPECT_FALSE(qz::Archivio.DB);
    for (const QString& r : qz::PiedeStampa.Rigo)
        EXPECT_TRUE(r.isEmpty());
}
