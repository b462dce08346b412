#include "QuestionCheck.h"

#include "Judging.h"
#include "TextUtils.h"

#include <algorithm>
#include <unordered_map>
#include <vector>

namespace {

// Nothing but blanks: what CollapseBlanks leaves empty.
bool isBlank(const AnsiString& text)
{
    return std::all_of(text.cbegin(), text.cend(), [](char c) { return c == ' '; });
}

// One text a choice or key is recognised by: a choice's text, or one synonym of a key.
struct TPhrase
{
    AnsiString Normal; // the normal form the judging compares
    qsizetype Answer = 0;
    qsizetype Synonym = -1;
    bool Blank = false; // never looked for: a blank text would be found everywhere
};

// Which other answer holds each phrase word for word, for all phrases at once: an Aho-Corasick automaton
// over the phrases' normal forms, run once over every answer's texts, so the cost grows with the total
// length of the texts instead of with the square of their number.
class TContainment
{
public:
    explicit TContainment(const std::vector<TPhrase>& phrases) : m_phrases(phrases)
    {
        m_nodes.emplace_back();
        m_terminalOf.assign(phrases.size(), -1);
        for (size_t i = 0; i < phrases.size(); ++i)
            if (!phrases[i].Blank)
                m_terminalOf[i] = insert(phrases[i].Normal);
        link();
    }

    // For each phrase, the lowest answer other than its own in whose phrases it occurs, or -1.
    std::vector<qsizetype> holders()
    {
        for (const TPhrase& p : m_phrases)
            scan(p.Normal, p.Answer);
        std::vector<qsizetype> out(m_phrases.size(), -1);
        for (size_t i = 0; i < m_phrases.size(); ++i) {
            if (m_terminalOf[i] < 0)
                continue;
            const TNode& n = m_nodes[size_t(m_terminalOf[i])];
            out[i] = n.FirstHolder != m_phrases[i].Answer ? n.FirstHolder : n.SecondHolder;
        }
        return out;
    }

private:
    struct TNode
    {
        int Fail = 0;
        int Output = -1; // the nearest terminal node along the failure links, this one excluded
        bool Terminal = false;
        qsizetype FirstHolder = -1; // the two lowest answers seen to hold this node's text
        qsizetype SecondHolder = -1;
    };

    static quint64 key(int node, char c) { return (quint64(quint32(node)) << 8) | quint8(c); }

    int child(int node, char c) const
    {
        const auto it = m_edges.find(key(node, c));
        return it == m_edges.end() ? -1 : it->second;
    }

    int insert(const AnsiString& text)
    {
        int node = 0;
        for (const char c : text) {
            int next = child(node, c);
            if (next < 0) {
                next = int(m_nodes.size());
                m_nodes.emplace_back();
                m_edges.emplace(key(node, c), next);
                m_children.push_back({node, c, next});
            }
            node = next;
        }
        m_nodes[size_t(node)].Terminal = true;
        return node;
    }

    // Failure and output links, breadth first: m_children is in order of creation, which is not breadth
    // first, so the levels are built explicitly.
    void link()
    {
        std::vector<std::vector<size_t>> edgesOf(m_nodes.size());
        for (size_t e = 0; e < m_children.size(); ++e)
            edgesOf[size_t(m_children[e].From)].push_back(e);
        std::vector<int> queue{0};
        for (size_t head = 0; head < queue.size(); ++head) {
            const int parent = queue[head];
            for (const size_t e : edgesOf[size_t(parent)]) {
                const TEdge& edge = m_children[e];
                int fail = 0;
                if (parent != 0) {
                    int f = m_nodes[size_t(parent)].Fail;
                    for (;;) {
                        const int next = child(f, edge.Byte);
                        if (next >= 0) {
                            fail = next;
                            break;
                        }
                        if (f == 0)
                            break;
                        f = m_nodes[size_t(f)].Fail;
                    }
                }
                TNode& n = m_nodes[size_t(edge.To)];
                n.Fail = fail;
                const TNode& f = m_nodes[size_t(fail)];
                n.Output = f.Terminal ? fail : f.Output;
                queue.push_back(edge.To);
            }
        }
    }

    int step(int node, char c) const
    {
        for (;;) {
            const int next = child(node, c);
            if (next >= 0)
                return next;
            if (node == 0)
                return 0;
            node = m_nodes[size_t(node)].Fail;
        }
    }

    // Answers come in ascending order, so the first two distinct holders of a node are its two lowest. A node
    // already noted for this answer, or with two holders, has had every shorter text ending there noted too.
    void scan(const AnsiString& text, qsizetype answer)
    {
        int node = 0;
        for (const char c : text) {
            node = step(node, c);
            for (int t = m_nodes[size_t(node)].Terminal ? node : m_nodes[size_t(node)].Output; t >= 0;
                 t = m_nodes[size_t(t)].Output) {
                TNode& n = m_nodes[size_t(t)];
                if (n.FirstHolder == answer || n.SecondHolder >= 0)
                    break;
                (n.FirstHolder < 0 ? n.FirstHolder : n.SecondHolder) = answer;
            }
        }
    }

    struct TEdge
    {
        int From;
        char Byte;
        int To;
    };

    const std::vector<TPhrase>& m_phrases;
    std::vector<TNode> m_nodes;
    std::vector<TEdge> m_children;
    std::unordered_map<quint64, int> m_edges;
    std::vector<int> m_terminalOf; // per phrase, its node; -1 for a blank phrase
};

// What TContainment::holders gives, by looking for each phrase in the others: for a question of a few answers
// cheaper than building the automaton.
constexpr size_t kFewPhrases = 24;

std::vector<qsizetype> fewHolders(const std::vector<TPhrase>& phrases)
{
    std::vector<qsizetype> out(phrases.size(), -1);
    for (size_t i = 0; i < phrases.size(); ++i) {
        if (phrases[i].Blank)
            continue;
        // Phrases come in the order of their answers: the first holder found is the lowest.
        for (const TPhrase& other : phrases) {
            if (other.Answer != phrases[i].Answer && other.Normal.contains(phrases[i].Normal)) {
                out[i] = other.Answer;
                break;
            }
        }
    }
    return out;
}

// Choices and keys are recognised by their words: one found inside another counts whenever the other does.
void checkContained(const TTestQuestion& q, qsizetype index, QList<TQuestionProblem>& out)
{
    const bool keyed = q.Kind == qkKeyed;
    std::vector<TPhrase> phrases;
    for (qsizetype j = 0; j < q.Answers.size(); ++j) {
        if (!keyed) {
            const AnsiString& text = q.Answers.at(j).Text;
            phrases.push_back({Judging::NormalForm(text), j, -1, isBlank(text)});
            continue;
        }
        const QList<AnsiString> synonyms = SplitSynonyms(q.Answers.at(j).Text);
        for (qsizetype k = 0; k < synonyms.size(); ++k)
            phrases.push_back({Judging::NormalForm(synonyms.at(k)), j, k, isBlank(synonyms.at(k))});
    }
    const std::vector<qsizetype> holders =
        phrases.size() <= kFewPhrases ? fewHolders(phrases) : TContainment(phrases).holders();
    for (size_t i = 0; i < phrases.size(); ++i)
        if (holders[i] >= 0)
            out.append(
                {TQuestionProblemKind::ContainedInAnswer, index, phrases[i].Answer, phrases[i].Synonym, holders[i]});
}

} // namespace

QList<TQuestionProblem> CheckQuestion(const TTestQuestion& q, qsizetype index)
{
    QList<TQuestionProblem> out;
    const auto problem = [&](TQuestionProblemKind kind, qsizetype answer = -1, qsizetype synonym = -1) {
        out.append({kind, index, answer, synonym, -1});
    };
    if (isBlank(q.Question))
        problem(TQuestionProblemKind::EmptyQuestion);
    if (q.Answers.isEmpty()) {
        problem(TQuestionProblemKind::NoAnswers);
        return out;
    }
    qint16 highest = q.Answers.first().Value;
    qint16 lowest = highest;
    for (qsizetype j = 0; j < q.Answers.size(); ++j) {
        const TAnswer& a = q.Answers.at(j);
        highest = std::max(highest, a.Value);
        lowest = std::min(lowest, a.Value);
        if (q.Kind != qkKeyed) {
            if (isBlank(a.Text))
                problem(TQuestionProblemKind::EmptyAnswer, j);
            continue;
        }
        const QList<AnsiString> synonyms = SplitSynonyms(a.Text);
        for (qsizetype k = 0; k < synonyms.size(); ++k)
            if (isBlank(synonyms.at(k)))
                problem(TQuestionProblemKind::EmptySynonym, j, k);
    }
    if (q.Kind != qkSingleChoice)
        checkContained(q, index, out);
    if (q.Kind == qkSingleChoice && q.Answers.size() == 1)
        problem(TQuestionProblemKind::SingleVariant);
    if (highest <= 0)
        problem(TQuestionProblemKind::NoPositiveValue);
    else if (q.Kind == qkSingleChoice && q.Answers.size() > 1 && lowest == highest)
        problem(TQuestionProblemKind::AllValuesEqual);
    return out;
}

QList<TQuestionProblem> CheckTest(const TTest& test)
{
    QList<TQuestionProblem> out;
    if (isBlank(test.Caption))
        out.append({TQuestionProblemKind::EmptyCaption, -1, -1, -1, -1});
    for (qsizetype i = 0; i < test.Questions.size(); ++i)
        out.append(CheckQuestion(test.Questions.at(i), i));
    return out;
}
