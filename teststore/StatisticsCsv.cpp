#include "StatisticsCsv.h"

#include "Cp1251.h"
#include "InstallSettings.h"
#include "OrderedWorkers.h"
#include "VelmError.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <optional>
#include <utility>

#include <string.h>

#ifdef __SSE2__
#include <emmintrin.h>
#include <immintrin.h>
#include <tmmintrin.h>
#endif

namespace {

constexpr int kLinesPerRecord = 8;

const AnsiString& interruptedNote()
{
    static const AnsiString note = ToCp1251(QStringLiteral(" (тест был прерван)"));
    return note;
}

// What each 1251 byte becomes in a field: its UTF-8 (a quote doubled), and whether it makes the field quoted.
// A file of many records converts without a Unicode text in between.
struct TFieldByte
{
    char Bytes[4];
    quint8 Size;
    bool Quotes;
};

const std::array<TFieldByte, 256>& fieldBytes()
{
    static const std::array<TFieldByte, 256> table = [] {
        std::array<TFieldByte, 256> t{};
        for (int b = 0; b < 256; ++b) {
            QByteArray utf8 = FromCp1251(AnsiString(1, char(b))).toUtf8();
            if (b == '"')
                utf8 = "\"\"";
            TFieldByte& f = t[size_t(b)];
            f.Size = quint8(std::min<qsizetype>(utf8.size(), 4));
            std::memcpy(f.Bytes, utf8.constData(), f.Size);
            f.Quotes = b == ',' || b == '"' || b == '\r' || b == '\n';
        }
        return t;
    }();
    return table;
}

// As CsvField(FromCp1251(text)), written at d; returns the end. Room for fieldBound(text) bytes is there.
char* writeField(char* d, QByteArrayView text)
{
    const auto& table = fieldBytes();
    char* w = d;
    bool quoted = false;
    for (const char c : text) {
        const TFieldByte& f = table[static_cast<unsigned char>(c)];
        std::memcpy(w, f.Bytes, 4);
        w += f.Size;
        quoted |= f.Quotes;
    }
    if (!quoted)
        return w;
    // Rare: the field moves one byte on to make room for its opening quote.
    std::memmove(d + 1, d, size_t(w - d));
    *d = '"';
    ++w;
    *w++ = '"';
    return w;
}

// A 1251 byte is at most three bytes of UTF-8 (a doubled quote two), and four are copied at a time; two quotes
// and the separator after the field.
qsizetype fieldBound(QByteArrayView text)
{
    return 3 * text.size() + 1 + 3;
}

// Small appends to a QByteArray cost a call each: the line is written through a pointer into room made once.
void appendLine(QByteArray& out, bool interrupted, const std::array<QByteArrayView, 7>& texts)
{
    qsizetype bound = 2 + 2;
    for (const QByteArrayView t : texts)
        bound += fieldBound(t);
    const qsizetype start = out.size();
    out.resize(start + bound);
    char* d = out.data() + start;
    *d++ = interrupted ? '1' : '0';
    *d++ = ',';
    for (size_t i = 0; i < texts.size(); ++i) {
        d = writeField(d, texts[i]);
        *d++ = i + 1 < texts.size() ? ',' : '\r';
    }
    *d++ = '\n';
    out.resize(d - out.constData());
}

} // namespace

QByteArray CsvField(const QString& text)
{
    const QByteArray utf8 = text.toUtf8();
    if (!utf8.contains(',') && !utf8.contains('"') && !utf8.contains('\r') && !utf8.contains('\n'))
        return utf8;
    QByteArray quoted = utf8;
    quoted.replace("\"", "\"\"");
    return '"' + quoted + '"';
}

QByteArray StatisticsCsvHeader()
{
    return "Interrupted,FullName,Group,TestCaption,StartedAt,Elapsed,QuestionCount,Score\r\n";
}

void AppendStatisticsCsvLine(QByteArray& out, const TRecordView& record)
{
    appendLine(out, record.Interrupted, record.Texts);
}

QByteArray StatisticsCsv(const TStatistic& records)
{
    QByteArray out = StatisticsCsvHeader();
    out.reserve(out.size() + records.size() * 160);
    for (const TSingleRecord& r : records) {
        AnsiString count = r.QuestionCount;
        if (r.Interrupted && count.endsWith(interruptedNote()))
            count.chop(interruptedNote().size());
        appendLine(out, r.Interrupted, {r.FullName, r.Group, r.TestCaption, r.StartedAt, r.Elapsed, count, r.Score});
    }
    return out;
}

TStatisticsShape StatisticsShape(const QByteArray& plain)
{
    TStatisticsShapeScanner scanner(0);
    scanner.Feed(plain.constData(), plain.size());
    return scanner.Finish();
}

namespace {

bool isFlag(char c)
{
    return c == '0' || c == '1';
}

// Bits i of the (up to) 64 plain bytes at data, once XORed with mask: CR, LF, and 0 or 1.
void lineBytes(const char* data, qsizetype size, char mask, quint64& cr, quint64& lf, quint64& flags)
{
    cr = 0;
    lf = 0;
    flags = 0;
#ifdef __SSE2__
    if (size == 64) {
        const __m128i m = _mm_set1_epi8(mask);
        for (int k = 0; k < 4; ++k) {
            const __m128i v = _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(data + 16 * k)), m);
            cr |= quint64(unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8('\r'))))) << (16 * k);
            lf |= quint64(unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8('\n'))))) << (16 * k);
            flags |= quint64(unsigned(_mm_movemask_epi8(
                         _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('0')), _mm_cmpeq_epi8(v, _mm_set1_epi8('1'))))))
                     << (16 * k);
        }
        return;
    }
#endif
    for (qsizetype i = 0; i < size; ++i) {
        const char c = char(data[i] ^ mask);
        cr |= quint64(c == '\r') << i;
        lf |= quint64(c == '\n') << i;
        flags |= quint64(isFlag(c)) << i;
    }
}

} // namespace

// A line ends at every CR and at every LF that does not follow a CR, and a record's first line is sound when
// the two bytes before its end are 0 or 1 and a CR or LF (or the start of the file); both are worked out 64
// bytes at a time, so the bytes in between are never looked at one by one.
bool TStatisticsShapeScanner::Feed(const char* data, qsizetype size)
{
    if (m_badLine >= 0)
        return false;
    for (qsizetype i = 0; i < size; i += 64) {
        const qsizetype n = std::min<qsizetype>(64, size - i);
        quint64 cr;
        quint64 lf;
        quint64 flags;
        lineBytes(data + i, n, char(m_mask), cr, lf, flags);
        const quint64 breaks = cr | lf;
        const quint64 swallowed = lf & ((cr << 1) | quint64(m_crBefore));
        const quint64 sound = ((flags << 1) | m_flagCarry) & ((breaks << 2) | m_breakCarry);
        const quint64 ends = breaks & ~swallowed;
        for (quint64 e = ends; e != 0; e &= e - 1) {
            if ((m_lines & 7) == 0 && ((sound >> std::countr_zero(e)) & 1) == 0) {
                m_badLine = m_lines;
                return false;
            }
            ++m_lines;
        }
        if (ends != 0)
            m_lastEnd = m_base + i + 63 - std::countl_zero(ends);
        m_crBefore = (cr >> (n - 1)) & 1;
        m_flagCarry = (flags >> (n - 1)) & 1;
        m_breakCarry = n >= 2 ? (breaks >> (n - 2)) & 3 : (m_breakCarry >> 1) | ((breaks & 1) << 1);
    }
    if (size >= 2) {
        m_tail[0] = char(data[size - 2] ^ m_mask);
        m_tail[1] = char(data[size - 1] ^ m_mask);
    } else if (size == 1) {
        m_tail[0] = m_tail[1];
        m_tail[1] = char(data[0] ^ m_mask);
    }
    m_base += size;
    return true;
}

namespace {

// The shape once everything is read: lines ended so far, where the last line end is, the size read, its last
// two plain bytes, and the first bad line found or -1. Bytes after the last line end, other than the LF of its
// CR LF, are one more line.
TStatisticsShape finishShape(qint64 bad, qint64 lines, qint64 lastEnd, qint64 size, const char tail[2])
{
    TStatisticsShape shape;
    const qint64 after = size - lastEnd - 1;
    if (bad < 0 && (after > 1 || (after == 1 && tail[1] != '\n'))) {
        if ((lines & 7) == 0) {
            const bool sound = (after == 1 || (after == 2 && tail[0] == '\n')) && isFlag(tail[1]);
            if (!sound)
                bad = lines;
        }
        ++lines;
    }
    if (bad >= 0)
        shape.problem = QStringLiteral("строка %1: запись начинается не с 0 или 1").arg(bad + 1);
    else
        shape.lastRecordShort = (lines & 7) != 0;
    return shape;
}

} // namespace

TStatisticsShape TStatisticsShapeScanner::Finish() const
{
    return finishShape(m_badLine, m_lines, m_lastEnd, m_base, m_tail);
}

namespace {

#ifdef __SSE2__
// For the sixteen bytes of eight lead and trail pairs, the shuffle that packs the bytes of the half given by
// the index's bits (bit i: byte i of the half) to the front; and how many those are.
struct TPackTable
{
    alignas(16) quint8 Shuffle[256][16];
    quint8 Count[256];
};

constexpr TPackTable packTable()
{
    TPackTable t{};
    for (int m = 0; m < 256; ++m) {
        int out = 0;
        for (int i = 0; i < 8; ++i)
            if (m & (1 << i))
                t.Shuffle[m][out++] = quint8(i);
        t.Count[m] = quint8(out);
        while (out < 16)
            t.Shuffle[m][out++] = 0x80; // a zero byte, written past the end and overwritten later
    }
    return t;
}

constexpr TPackTable kPack = packTable();

[[gnu::target("ssse3")]] inline char* packBytes(char* d, __m128i pairs, unsigned keep)
{
    const unsigned low = keep & 0xFF;
    const unsigned high = keep >> 8;
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d),
                     _mm_shuffle_epi8(pairs, _mm_load_si128(reinterpret_cast<const __m128i*>(kPack.Shuffle[low]))));
    d += kPack.Count[low];
    const __m128i upper = _mm_add_epi8(_mm_load_si128(reinterpret_cast<const __m128i*>(kPack.Shuffle[high])),
                                       _mm_set1_epi8(8)); // 0x80 stays above 0x7F: still a zero byte
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d), _mm_shuffle_epi8(pairs, upper));
    return d + kPack.Count[high];
}

// Byte i is FF where bit i is set.
[[gnu::target("ssse3")]] inline __m128i bitsToBytes(unsigned bits)
{
    const __m128i spread = _mm_shuffle_epi8(_mm_cvtsi32_si128(int(bits)),
                                            _mm_setr_epi8(0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1));
    const __m128i bit = _mm_setr_epi8(1, 2, 4, 8, 16, 32, 64, -128, 1, 2, 4, 8, 16, 32, 64, -128);
    return _mm_cmpeq_epi8(_mm_and_si128(spread, bit), bit);
}

[[gnu::target("ssse3")]] inline __m128i select(__m128i where, __m128i yes, __m128i no)
{
    return _mm_or_si128(_mm_and_si128(where, yes), _mm_andnot_si128(where, no));
}

// Sixteen bytes at a time while they hold only ASCII other than a comma or a quote, the letters А..я and
// line ends: every byte becomes a lead and a trail byte, and a shuffle packs those kept. A letter keeps
// both (А..п, C0..EF, are D0 90..D0 BF; р..я, F0..FF, D1 80..D1 8F), ASCII its trail, a line end a comma
// or, ending a record, CR LF; the LF of a CR LF keeps nothing.
[[gnu::target("ssse3")]] const char* convertSsse3(const char* p, const char* end, char*& out, const char* roomEnd,
                                                  char mask, TStatisticsCsvWriter::TState& state)
{
    char* d = out;
    while (end - p >= 16 && d <= roomEnd) {
        const __m128i v = _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), _mm_set1_epi8(mask));
        const __m128i crs = _mm_cmpeq_epi8(v, _mm_set1_epi8('\r'));
        const __m128i lfs = _mm_cmpeq_epi8(v, _mm_set1_epi8('\n'));
        const __m128i quotes = _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8(',')), _mm_cmpeq_epi8(v, _mm_set1_epi8('"')));
        // As signed bytes C0..FF are -64..-1.
        const __m128i letters = _mm_and_si128(_mm_cmpgt_epi8(v, _mm_set1_epi8(-65)), _mm_cmplt_epi8(v, _mm_setzero_si128()));
        const unsigned letterBits = unsigned(_mm_movemask_epi8(letters));
        const unsigned fast =
            (~unsigned(_mm_movemask_epi8(_mm_or_si128(v, quotes))) & 0xFFFF) | letterBits;
        const int run = std::countr_zero(~fast);
        if (run == 0)
            break;
        const unsigned within = (1u << run) - 1;
        const unsigned cr = unsigned(_mm_movemask_epi8(crs));
        const unsigned lf = unsigned(_mm_movemask_epi8(lfs));
        const unsigned swallowed = lf & ((cr << 1) | unsigned(state.CrBefore)) & within;
        const unsigned ends = (cr | lf) & ~swallowed & within;
        unsigned recordEnds = 0;
        for (unsigned e = ends; e != 0; e &= e - 1) {
            if (state.Line == kLinesPerRecord - 1)
                recordEnds |= e & (0u - e);
            state.Line = (state.Line + 1) & (kLinesPerRecord - 1);
        }

        const __m128i upper = _mm_cmpgt_epi8(v, _mm_set1_epi8(-17));
        __m128i lead = _mm_sub_epi8(_mm_set1_epi8(char(0xD0)), upper);
        __m128i trail = select(
            letters,
            _mm_add_epi8(_mm_sub_epi8(v, _mm_set1_epi8(0x30)), _mm_and_si128(upper, _mm_set1_epi8(-0x40))), v);
        __m128i keepLead = letters;
        const __m128i withinBytes = run == 16 ? _mm_set1_epi8(-1) : bitsToBytes(within);
        __m128i keepTrail = _mm_andnot_si128(bitsToBytes(swallowed), withinBytes);
        if (ends != 0) {
            trail = select(bitsToBytes(ends), _mm_set1_epi8(','), trail);
            if (recordEnds != 0) {
                const __m128i records = bitsToBytes(recordEnds);
                lead = select(records, _mm_set1_epi8('\r'), lead);
                trail = select(records, _mm_set1_epi8('\n'), trail);
                keepLead = _mm_or_si128(keepLead, records);
            }
        }
        keepLead = _mm_and_si128(keepLead, withinBytes);
        d = packBytes(d, _mm_unpacklo_epi8(lead, trail),
                      unsigned(_mm_movemask_epi8(_mm_unpacklo_epi8(keepLead, keepTrail))));
        d = packBytes(d, _mm_unpackhi_epi8(lead, trail),
                      unsigned(_mm_movemask_epi8(_mm_unpackhi_epi8(keepLead, keepTrail))));
        const unsigned last = 1u << (run - 1);
        state.CrBefore = (cr & last) != 0;
        state.LineOpen = ((ends | swallowed) & last) == 0;
        p += run;
        if (run < 16)
            break;
    }
    out = d;
    return p;
}
// Byte i of the 32 is FF where bit i is set.
[[gnu::target("avx2")]] inline __m256i bitsToBytes32(unsigned bits)
{
    const __m256i spread =
        _mm256_shuffle_epi8(_mm256_set1_epi32(int(bits)),
                            _mm256_setr_epi8(0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 2, 2, 2, 2, 2, 2, 2, 2, 3,
                                             3, 3, 3, 3, 3, 3, 3));
    const __m256i bit = _mm256_set1_epi64x(qint64(0x8040201008040201ull));
    return _mm256_cmpeq_epi8(_mm256_and_si256(spread, bit), bit);
}

[[gnu::target("avx2")]] inline __m256i select32(__m256i where, __m256i yes, __m256i no)
{
    return _mm256_blendv_epi8(no, yes, where);
}

// convertSsse3 thirty-two bytes at a time, the pairs packed half a lane at a time as there; the rest of the
// bytes, fewer than thirty-two, go through convertSsse3.
[[gnu::target("avx2")]] const char* convertAvx2(const char* p, const char* end, char*& out, const char* roomEnd,
                                                char mask, TStatisticsCsvWriter::TState& state)
{
    char* d = out;
    int line = state.Line;
    bool crBefore = state.CrBefore;
    bool lineOpen = state.LineOpen;
    bool stopped = false;
    // A step writes up to 72 bytes from d, so 56 past roomEnd at most.
    while (end - p >= 32 && d + 16 <= roomEnd) {
        const __m256i v =
            _mm256_xor_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)), _mm256_set1_epi8(mask));
        const __m256i crs = _mm256_cmpeq_epi8(v, _mm256_set1_epi8('\r'));
        const __m256i lfs = _mm256_cmpeq_epi8(v, _mm256_set1_epi8('\n'));
        const __m256i quotes =
            _mm256_or_si256(_mm256_cmpeq_epi8(v, _mm256_set1_epi8(',')), _mm256_cmpeq_epi8(v, _mm256_set1_epi8('"')));
        const __m256i letters = _mm256_and_si256(_mm256_cmpgt_epi8(v, _mm256_set1_epi8(-65)),
                                                 _mm256_cmpgt_epi8(_mm256_setzero_si256(), v));
        const quint64 fast = quint64(~unsigned(_mm256_movemask_epi8(_mm256_or_si256(v, quotes))) |
                                     unsigned(_mm256_movemask_epi8(letters)));
        const int run = std::countr_zero(~fast);
        if (run == 0) {
            stopped = true;
            break;
        }
        // The CRs one byte on, across the middle of the register, and the one before this step.
        const __m256i crsOn = _mm256_or_si256(
            _mm256_alignr_epi8(crs, _mm256_permute2x128_si256(crs, crs, 0x08), 15),
            _mm256_setr_epi64x(crBefore ? 0xFF : 0, 0, 0, 0));
        const __m256i swallowed = _mm256_and_si256(lfs, crsOn);
        const __m256i endBytes = _mm256_andnot_si256(swallowed, _mm256_or_si256(crs, lfs));
        const unsigned within = run == 32 ? ~0u : (1u << run) - 1;
        const unsigned ends = unsigned(_mm256_movemask_epi8(endBytes)) & within;

        const __m256i upper = _mm256_cmpgt_epi8(v, _mm256_set1_epi8(-17));
        __m256i lead = _mm256_sub_epi8(_mm256_set1_epi8(char(0xD0)), upper);
        __m256i trail = select32(letters,
                                 _mm256_add_epi8(_mm256_sub_epi8(v, _mm256_set1_epi8(0x30)),
                                                 _mm256_and_si256(upper, _mm256_set1_epi8(-0x40))),
                                 v);
        __m256i keepLead = letters;
        __m256i keepTrail = _mm256_cmpeq_epi8(swallowed, _mm256_setzero_si256());
        if (ends != 0) {
            trail = select32(endBytes, _mm256_set1_epi8(','), trail);
            unsigned recordEnds = 0;
            for (unsigned e = ends; e != 0; e &= e - 1) {
                if (line == kLinesPerRecord - 1)
                    recordEnds |= e & (0u - e);
                line = (line + 1) & (kLinesPerRecord - 1);
            }
            if (recordEnds != 0) {
                const __m256i records = bitsToBytes32(recordEnds);
                lead = select32(records, _mm256_set1_epi8('\r'), lead);
                trail = select32(records, _mm256_set1_epi8('\n'), trail);
                keepLead = _mm256_or_si256(keepLead, records);
            }
        }
        if (run < 32) {
            const __m256i withinBytes = bitsToBytes32(within);
            keepLead = _mm256_and_si256(keepLead, withinBytes);
            keepTrail = _mm256_and_si256(keepTrail, withinBytes);
        }
        // Per lane: the low pairs are bytes 0..7 and 16..23, the high ones 8..15 and 24..31.
        const __m256i low = _mm256_unpacklo_epi8(lead, trail);
        const __m256i high = _mm256_unpackhi_epi8(lead, trail);
        const unsigned keepLow = unsigned(_mm256_movemask_epi8(_mm256_unpacklo_epi8(keepLead, keepTrail)));
        const unsigned keepHigh = unsigned(_mm256_movemask_epi8(_mm256_unpackhi_epi8(keepLead, keepTrail)));
        d = packBytes(d, _mm256_castsi256_si128(low), keepLow & 0xFFFF);
        d = packBytes(d, _mm256_castsi256_si128(high), keepHigh & 0xFFFF);
        d = packBytes(d, _mm256_extracti128_si256(low, 1), keepLow >> 16);
        d = packBytes(d, _mm256_extracti128_si256(high, 1), keepHigh >> 16);
        const unsigned last = 1u << (run - 1);
        crBefore = (unsigned(_mm256_movemask_epi8(crs)) & last) != 0;
        lineOpen = (unsigned(_mm256_movemask_epi8(_mm256_or_si256(crs, lfs))) & last) == 0;
        p += run;
        if (run < 32) {
            stopped = true;
            break;
        }
    }
    state.Line = line;
    state.CrBefore = crBefore;
    state.LineOpen = lineOpen;
    out = d;
    return stopped ? p : convertSsse3(p, end, out, roomEnd, mask, state);
}
#endif

// Without SSSE3 every byte takes the byte table.
const char* convertNothing(const char* p, const char*, char*&, const char*, char, TStatisticsCsvWriter::TState&)
{
    return p;
}

TStatisticsCsvWriter::TConvert converter(TStatisticsCsvWriter::TWay way)
{
#ifdef __SSE2__
    __builtin_cpu_init();
    if (way == TStatisticsCsvWriter::Fastest && __builtin_cpu_supports("avx2"))
        return convertAvx2;
    if (way != TStatisticsCsvWriter::ByteTable && __builtin_cpu_supports("ssse3"))
        return convertSsse3;
#endif
    return convertNothing;
}

} // namespace

TStatisticsCsvWriter::TStatisticsCsvWriter(quint8 mask, TOut out, qsizetype chunk, TWay way)
    : m_mask(mask), m_out(std::move(out)), m_chunk(chunk), m_convert(converter(way))
{
    m_text.resize(size_t(chunk + 64 * 1024));
}

// Room for bytes more at the end of the text written so far.
char* TStatisticsCsvWriter::room(qsizetype bytes)
{
    if (m_size + bytes > qsizetype(m_text.size()))
        m_text.resize(std::max(2 * m_text.size(), size_t(m_size + bytes)));
    return m_text.data() + m_size;
}

void TStatisticsCsvWriter::Feed(const char* data, qsizetype size)
{
    const char* p = data;
    const char* const end = data + size;
    while (p < end) {
        if (!m_quoted) {
            // The converter writes at most 64 bytes past the end it is given.
            char* d = room(64);
            p = m_convert(p, end, d, m_text.data() + m_text.size() - 64, char(m_mask), m_state);
            m_size = d - m_text.data();
            if (m_size >= m_chunk)
                handOnRecords();
            if (p == end)
                break;
        }
        byte(char(*p++ ^ m_mask));
    }
}

// One byte the slow way, through the byte table.
void TStatisticsCsvWriter::byte(char c)
{
    if (m_state.CrBefore) {
        m_state.CrBefore = false;
        if (c == '\n')
            return;
    }
    if (c == '\r' || c == '\n') {
        endLine();
        m_state.CrBefore = c == '\r';
        return;
    }
    m_state.LineOpen = true;
    if ((c == ',' || c == '"') && !m_quoted) {
        quoteField();
        m_quoted = true;
    }
    const TFieldByte& f = fieldBytes()[static_cast<unsigned char>(c)];
    std::memcpy(room(4), f.Bytes, 4);
    m_size += f.Size;
}

// The open field gets its opening quote. It starts after the last comma or LF written: nothing before in
// it is a comma, and no UTF-8 byte of a letter is one.
void TStatisticsCsvWriter::quoteField()
{
    room(1);
    char* const text = m_text.data();
    qsizetype start = m_size;
    while (start > 0 && text[start - 1] != ',' && text[start - 1] != '\n')
        --start;
    std::memmove(text + start + 1, text + start, size_t(m_size - start));
    text[start] = '"';
    ++m_size;
}

void TStatisticsCsvWriter::endLine()
{
    char* d = room(3);
    if (m_quoted) {
        *d++ = '"';
        m_quoted = false;
    }
    if (m_state.Line == kLinesPerRecord - 1) {
        *d++ = '\r';
        *d++ = '\n';
    } else {
        *d++ = ',';
    }
    m_size = d - m_text.data();
    m_state.Line = (m_state.Line + 1) & (kLinesPerRecord - 1);
    m_state.LineOpen = false;
    if (m_state.Line == 0 && m_size >= m_chunk)
        handOnRecords();
}

// Hands on the whole records written; a record begun stays, so that its field can still be quoted.
void TStatisticsCsvWriter::handOnRecords()
{
    const void* last = ::memrchr(m_text.data(), '\n', size_t(m_size));
    if (!last)
        return;
    const qsizetype done = static_cast<const char*>(last) - m_text.data() + 1;
    m_out(QByteArrayView(m_text.data(), done));
    std::memmove(m_text.data(), m_text.data() + done, size_t(m_size - done));
    m_size -= done;
}

void TStatisticsCsvWriter::Finish()
{
    if (m_state.LineOpen)
        endLine();
    while (m_state.Line != 0)
        endLine();
    if (m_size > 0)
        m_out(QByteArrayView(m_text.data(), m_size));
    m_size = 0;
    m_state = {};
    m_quoted = false;
}

namespace {

struct TPiece
{
    qint64 From;
    qint64 To;
};

// A piece starts where a record starts, so it converts alone; the last one ends the file's last record.
// Each thread keeps its buffers from piece to piece.
void convertPiece(const TStatisticReader& reader, TPiece piece, QByteArray& csv)
{
    thread_local std::vector<char> stored;
    thread_local QByteArray* target = nullptr;
    thread_local TStatisticsCsvWriter writer(
        Install::StatisticsMask, [](QByteArrayView text) { target->append(text); }, 32 * 1024);
    stored.resize(size_t(piece.To - piece.From));
    reader.ReadStoredAt(piece.From, stored.data(), qsizetype(stored.size()));
    csv.resize(0);
    csv.reserve(qsizetype(stored.size()) * 3 / 2);
    target = &csv;
    writer.Feed(stored.data(), qsizetype(stored.size()));
    writer.Finish();
}

} // namespace

namespace {

// A segment of the file as the check sees it, apart from the rest. Whether a line end may end a record's first
// line depends on the two bytes before it alone (a 0 or 1, and a CR or LF before that, or the start of the
// file), so each segment is judged for each of the eight places in a record its first line end may have.
struct TSegmentScan
{
    qint64 Ends = 0;                  // line ends in the segment
    std::array<qint64, 8> FirstBad{}; // per r, the first end j with j % 8 == r that cannot end a first line, or -1
    std::array<qint64, 8> FirstEnd{}; // where its first eight line ends are, -1 past the last
    qint64 LastEnd = -1;              // where its last line end is
    char Tail[2] = {};                // its last two plain bytes
};

// The stored bytes [start, start + size) at data, and the up to two bytes before them at data - before.
TSegmentScan scanSegment(const char* data, qsizetype size, qint64 start, int before)
{
    const char mask = char(Install::StatisticsMask);
    const auto plain = [&](qsizetype i) { return char(data[i] ^ mask); };
    TSegmentScan scan;
    scan.FirstBad.fill(-1);
    scan.FirstEnd.fill(-1);
    // Before the file stands, as it were, a line end: the first line ends a first line when it is 0 or 1.
    const bool breakBefore1 = before >= 1 ? (plain(-1) == '\r' || plain(-1) == '\n') : true;
    const bool breakBefore2 = before >= 2 ? (plain(-2) == '\r' || plain(-2) == '\n') : before == 1;
    quint64 flagCarry = before >= 1 && isFlag(plain(-1)) ? 1 : 0;
    quint64 breakCarry = (breakBefore2 ? 1 : 0) | (breakBefore1 ? 2 : 0);
    bool crBefore = before >= 1 && plain(-1) == '\r';
    for (qsizetype i = 0; i < size; i += 64) {
        const qsizetype n = std::min<qsizetype>(64, size - i);
        quint64 cr;
        quint64 lf;
        quint64 flags;
        lineBytes(data + i, n, mask, cr, lf, flags);
        const quint64 breaks = cr | lf;
        const quint64 swallowed = lf & ((cr << 1) | quint64(crBefore));
        const quint64 sound = ((flags << 1) | flagCarry) & ((breaks << 2) | breakCarry);
        const quint64 chunkEnds = breaks & ~swallowed;
        for (quint64 ends = chunkEnds; ends != 0; ends &= ends - 1) {
            const int bit = std::countr_zero(ends);
            const qint64 j = scan.Ends++;
            if (j < 8)
                scan.FirstEnd[size_t(j)] = start + i + bit;
            qint64& bad = scan.FirstBad[size_t(j & 7)];
            if (bad < 0 && ((sound >> bit) & 1) == 0)
                bad = j;
        }
        if (chunkEnds != 0)
            scan.LastEnd = start + i + 63 - std::countl_zero(chunkEnds);
        crBefore = (cr >> (n - 1)) & 1;
        flagCarry = (flags >> (n - 1)) & 1;
        breakCarry = n >= 2 ? (breaks >> (n - 2)) & 3 : (breakCarry >> 1) | ((breaks & 1) << 1);
    }
    scan.Tail[0] = size >= 2 ? plain(size - 2) : before >= 1 ? plain(-1) : 0;
    scan.Tail[1] = size >= 1 ? plain(size - 1) : 0;
    return scan;
}

} // namespace

TStatisticsCheck CheckStatistics(const TStatisticReader& reader, int workers, qint64 segmentSize)
{
    TStatisticsCheck check;
    if (workers <= 1) {
        // On one thread the stream is quicker: it judges only the first lines of records.
        TStatisticsShapeScanner scanner(Install::StatisticsMask);
        check.Size = reader.ReadStored([&](const char* data, qsizetype size) { return scanner.Feed(data, size); });
        check.Shape = scanner.Finish();
        return check;
    }
    check.Size = reader.StoredSize();
    const size_t segments = size_t((check.Size + segmentSize - 1) / segmentSize);
    const auto work = [&](size_t k, TSegmentScan& scan) {
        thread_local std::vector<char> stored;
        const qint64 start = qint64(k) * segmentSize;
        const int before = int(std::min<qint64>(2, start));
        const qint64 size = std::min(segmentSize, check.Size - start);
        stored.resize(size_t(before + size));
        reader.ReadStoredAt(start - before, stored.data(), qsizetype(stored.size()));
        scan = scanSegment(stored.data() + before, qsizetype(size), start, before);
    };
    std::optional<TOrderedWorkers<TSegmentScan>> parallel;
    if (workers > 1 && segments > 1)
        parallel.emplace(segments, std::min<int>(workers, int(segments)), size_t(workers) + 1, work);

    qint64 lines = 0;
    qint64 lastEnd = -1;
    qint64 nextCut = segmentSize;
    char tail[2] = {};
    for (size_t k = 0; k < segments; ++k) {
        TSegmentScan scan;
        if (parallel)
            scan = parallel->take(k);
        else
            work(k, scan);
        // The segment's first line end that ends a record's first line is its j-th, j = -lines mod 8.
        const size_t first = size_t((8 - (lines & 7)) & 7);
        if (scan.FirstBad[first] >= 0) {
            check.Shape = finishShape(lines + scan.FirstBad[first], lines, lastEnd, check.Size, tail);
            return check;
        }
        if (qint64(first) < scan.Ends && scan.FirstEnd[first] - 1 >= nextCut) {
            check.Cuts.push_back(scan.FirstEnd[first] - 1);
            nextCut = scan.FirstEnd[first] - 1 + segmentSize;
        }
        if (scan.Ends > 0)
            lastEnd = scan.LastEnd;
        lines += scan.Ends;
        tail[0] = scan.Tail[0];
        tail[1] = scan.Tail[1];
    }
    check.Shape = finishShape(-1, lines, lastEnd, check.Size, tail);
    return check;
}

void WriteStatisticsCsv(const TStatisticReader& reader, qint64 size, const std::vector<qint64>& cuts,
                        const TStatisticsCsvWriter::TOut& out, int workers)
{
    std::vector<TPiece> pieces;
    qint64 from = 0;
    for (const qint64 cut : cuts) {
        if (cut <= from || cut >= size)
            continue;
        pieces.push_back({from, cut});
        from = cut;
    }
    if (from < size)
        pieces.push_back({from, size});
    if (workers <= 1 || pieces.size() < 2) {
        TStatisticsCsvWriter writer(Install::StatisticsMask, out);
        reader.ReadStored(
            [&](const char* data, qsizetype n) {
                writer.Feed(data, n);
                return true;
            },
            size);
        writer.Finish();
        return;
    }
    const int threads = std::min<int>(workers, int(pieces.size()));
    TOrderedWorkers<QByteArray> convert(pieces.size(), threads, size_t(threads) + 1,
                                        [&](size_t k, QByteArray& csv) { convertPiece(reader, pieces[k], csv); });
    for (size_t k = 0; k < pieces.size(); ++k) {
        QByteArray csv = convert.take(k);
        out(csv);
        convert.giveBack(std::move(csv));
    }
}
