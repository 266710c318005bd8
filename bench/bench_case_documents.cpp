// The case-files section's two costs. Sorting 10,000 files through a line's
// category rules against a hand-written loop with the same substring tests
// (bar: 1.5x), and writing a 50 MB archive through the download sink (its
// writes on a worker, renamed into place) against a plain QFile write of the
// same bytes in the same pieces (bar: 1.5x).
#include "platform/saving_sink.h"
#include "presentation/widgets/claim/case_documents_section.h"

#include <benchmark/benchmark.h>

#include <QFile>
#include <QTemporaryDir>

#include <array>

#include <unistd.h>

namespace {

QList<FileInfo> sampleFiles(int count)
{
    static const std::array<const char *, 12> stems = {
        "insured_id", "Hospital_Bill", "pharmacy_receipt", "lab_report", "XRAY_chest", "consultation",
        "occupation_letter", "driver_licence", "garage_estimate", "spot_photo", "police_fir", "misc_note"};
    static const std::array<const char *, 4> folders = {"/case/", "/case/Court Visit/", "/case/applicant/", "/case/x/"};
    QList<FileInfo> files;
    files.reserve(count);
    for (int i = 0; i < count; ++i) {
        const QString name = QString::fromLatin1(stems[i % stems.size()]) + QStringLiteral("_%1.pdf").arg(i);
        files.append(FileInfo{name, QString::fromLatin1(folders[(i / 7) % folders.size()]) + name});
    }
    return files;
}

// The tests the rules describe, written out by hand: the bar to meet.
int healthByHand(const QString &p, const QString &n)
{
    auto has = [&](const char *k) { return p.contains(QLatin1String(k)) || n.contains(QLatin1String(k)); };
    if (has("insured")) return 0;
    if (has("hospital")) return 1;
    if (has("pharmacy")) return 2;
    if (has("pathology") || has("lab")) return 3;
    if (has("radiology") || has("xray") || has("ct") || has("mri")) return 4;
    if (has("consult")) return 5;
    if (has("occupation")) return 6;
    return 7;
}

int motorByHand(const QString &p, const QString &n)
{
    auto has = [&](const char *k) { return p.contains(QLatin1String(k)) || n.contains(QLatin1String(k)); };
    if (has("insured")) return 0;
    if (has("driver")) return 1;
    if (has("garage")) return 2;
    if (has("spot")) return 3;
    if (has("police")) return 4;
    if (has("hospital")) return 5;
    return 6;
}

int tppByHand(const QString &p, const QString &n)
{
    auto has = [&](const char *k) { return p.contains(QLatin1String(k)) || n.contains(QLatin1String(k)); };
    if (has("insured")) return 0;
    if (has("driver")) return 1;
    if (has("garage")) return 2;
    if (has("applicant")) return 3;
    if (has("spot")) return 4;
    if (has("police")) return 5;
    if (has("court_visit") || has("court visit") || has("court")) return 6;
    if (has("hospital")) return 7;
    return 8;
}

CaseDocumentRules rulesOf(int line)
{
    return line == 0 ? CaseDocumentRules::health() : line == 1 ? CaseDocumentRules::motor() : CaseDocumentRules::tpp();
}

void BM_CategorizeRules(benchmark::State &state)
{
    const QList<FileInfo> files = sampleFiles(10'000);
    const CaseDocumentRules rules = rulesOf(static_cast<int>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(CaseDocumentsSection::categorize(files, rules));
}

void BM_CategorizeByHand(benchmark::State &state)
{
    const QList<FileInfo> files = sampleFiles(10'000);
    const int line = static_cast<int>(state.range(0));
    const CaseDocumentRules rules = rulesOf(line);
    for (auto _ : state) {
        QList<QList<FileInfo>> sorted(rules.categories.size());
        for (const FileInfo &file : files) {
            const QString path = file.filePath.toLower();
            const QString name = file.fileName.toLower();
            const int at = line == 0 ? healthByHand(path, name) : line == 1 ? motorByHand(path, name) : tppByHand(path, name);
            sorted[at].append(file);
        }
        benchmark::DoNotOptimize(sorted);
    }
}

constexpr qsizetype kArchive = 50 * 1024 * 1024;
constexpr qsizetype kPiece = 256 * 1024; // what the sender hands the sink per turn

void BM_WriteArchiveThroughSink(benchmark::State &state)
{
    QTemporaryDir dir;
    const QByteArray piece(kPiece, 'z');
    int round = 0;
    for (auto _ : state) {
        const QString path = dir.filePath(QStringLiteral("sink_%1.zip").arg(round++));
        SavingSink sink(path);
        if (!sink.start()) {
            state.SkipWithError("cannot open");
            return;
        }
        for (qsizetype done = 0; done < kArchive; done += kPiece)
            sink.write(piece);
        if (!sink.commit())
            state.SkipWithError("cannot commit");
        state.PauseTiming();
        QFile::remove(path);
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * kArchive);
}

// A plain QFile write of the same pieces; with range(0) 1 the file is also
// synced to disk before it is closed, as a QSaveFile's commit does before
// its rename.
void BM_WriteArchivePlainFile(benchmark::State &state)
{
    QTemporaryDir dir;
    const QByteArray piece(kPiece, 'z');
    const bool synced = state.range(0) == 1;
    int round = 0;
    for (auto _ : state) {
        const QString path = dir.filePath(QStringLiteral("plain_%1.zip").arg(round++));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly)) {
            state.SkipWithError("cannot open");
            return;
        }
        for (qsizetype done = 0; done < kArchive; done += kPiece)
            file.write(piece);
        if (synced) {
            file.flush();
            ::fsync(file.handle());
        }
        file.close();
        state.PauseTiming();
        QFile::remove(path);
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * kArchive);
}

} // namespace

// 0 health, 1 motor, 2 TPP.
BENCHMARK(BM_CategorizeRules)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CategorizeByHand)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteArchiveThroughSink)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_WriteArchivePlainFile)->DenseRange(0, 1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_MAIN();
