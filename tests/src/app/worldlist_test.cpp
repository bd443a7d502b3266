// The world list: storing the login server's entries and merging the
// operator's SWP list.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/worldlist.h"
#include "mfc/archive.h"
#include "mfc/file.h"

namespace {

// The port is derived from the id, so World(7, 0) gets port 1007. The present flag is set to 1
// because an entry without it counts as free.
CWorldInfo World(int id, DWORD group, const char* host = "w")
{
    CWorldInfo w;
    w.m_nPresent = 1;
    w.m_nWorldId = id;
    w.m_strAddress = host;
    w.m_nPort = 1000 + id;
    w.m_dwGroup = group;
    return w;
}

// Replaces the old content instead of adding to it, so a test can fill the same list twice and
// hand just the new servers to the second merge.
void Swp(CSwpIpList& list, std::initializer_list<std::pair<const char*, int>> servers)
{
    list.RemoveAll();
    for (const auto& [host, port] : servers) {
        CSwpIpInfo s;
        s.m_strHost = host;
        s.m_nPort = port;
        list.AddTail(s);
    }
}

// An unused entry shows as "-", so one comparison covers the order, the number of entries and
// which of them are in use.
std::vector<std::string> Hosts(const CWorldInfoArray& worlds)
{
    std::vector<std::string> out;
    for (INT_PTR i = 0; i < worlds.GetSize(); ++i)
        out.push_back(worlds[i].m_nPresent ? worlds[i].m_strAddress.GetString() : "-");
    return out;
}

TEST(WorldListStore, SameIdThenFirstFreeThenNothing)
{
    CWorldInfoArray worlds;
    // An empty array has no last entry to answer, so the result is null.
    EXPECT_EQ(StoreWorldInfo(worlds, World(1, 0)), nullptr);
    worlds.SetSize(3);
    worlds[1] = World(7, 0, "seven");

    CWorldInfo* at = StoreWorldInfo(worlds, World(9, 0, "nine"));  // an unknown id fills the first free entry
    EXPECT_EQ(at, &worlds[0]);
    // Entry 2 is still free at this point, so landing in entry 1 shows that a matching id wins
    // over the first free entry.
    at = StoreWorldInfo(worlds, World(7, 0, "seven again"));
    EXPECT_EQ(at, &worlds[1]);
    StoreWorldInfo(worlds, World(8, 0, "eight"));
    EXPECT_EQ(Hosts(worlds), (std::vector<std::string>{"nine", "seven again", "eight"}));
    // Full and no id matches: nothing is copied; the last entry is answered.
    at = StoreWorldInfo(worlds, World(5, 0, "five"));
    EXPECT_EQ(at, &worlds[2]);
    EXPECT_EQ(Hosts(worlds), (std::vector<std::string>{"nine", "seven again", "eight"}));
}

TEST(WorldListMerge, Modes)
{
    struct Case {
        const char* what;
        int mode;
        std::vector<CWorldInfo> before;
        std::vector<std::pair<const char*, int>> swp;
        std::vector<std::string> hosts;
        DWORD group;  // of the SWP worlds
    };
    // Group 99 is higher than the other small groups here, so it would show in the result if
    // unused entries were counted.
    CWorldInfo unused = World(3, 99, "unused");
    unused.m_nPresent = 0;
    // The expected group is one above the highest group of the used entries. Mode 2 takes it
    // before dropping them: groups 4 and 5 give 6. With 4, an unused 99 and 2 the result is 5.
    // 0xFFFFFFF0 gives 0xFFFFFFF1, although as a signed number it would be negative.
    const std::vector<Case> cases = {
        {"mode 2 replaces", 2, {World(1, 4, "a"), World(2, 5, "b")}, {{"s1", 7000}}, {"s1"}, 6},
        {"mode 2 with an empty list empties", 2, {World(1, 4, "a")}, {}, {}, 0},
        {"mode 1 appends after the used entries",
         1,
         {World(1, 4, "a"), unused, World(2, 2, "b")},
         {{"s1", 7000}, {"s2", 7001}},
         {"a", "b", "s1", "s2"},
         5},
        {"no used entries: group 1", 1, {unused}, {{"s1", 7000}}, {"s1"}, 1},
        {"groups compare unsigned", 1, {World(1, 0xFFFFFFF0u, "a")}, {{"s1", 7000}}, {"a", "s1"}, 0xFFFFFFF1u},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CWorldInfoArray worlds;
        for (const CWorldInfo& w : c.before) worlds.Add(w);
        CSwpIpList swp;
        for (const auto& [host, port] : c.swp) {
            CSwpIpInfo s;
            s.m_strHost = host;
            s.m_nPort = port;
            swp.AddTail(s);
        }
        MergeSwpWorlds(worlds, swp, c.mode);
        EXPECT_EQ(Hosts(worlds), c.hosts);
        // Merged worlds stand at the end in list order. In the long mode 1 case 4 entries less 2
        // servers makes index 2 the first. With an empty list the loop does not run.
        const INT_PTR first = worlds.GetSize() - INT_PTR(c.swp.size());
        for (INT_PTR i = first; i < worlds.GetSize(); ++i) {
            const CWorldInfo& w = worlds[i];
            EXPECT_EQ(w.m_dwGroup, c.group);
            EXPECT_EQ(w.m_nKind, 8);
            EXPECT_EQ(w.m_nWorldId, 0);
            EXPECT_EQ(w.m_nPort, c.swp[std::size_t(i - first)].second);
            const CString name = CString(c.swp[std::size_t(i - first)].first) + CString(u":") +
                                 CString(std::to_string(c.swp[std::size_t(i - first)].second).c_str());
            EXPECT_TRUE(w.m_strName == name);
        }
    }
}

TEST(WorldListMerge, MergingTwiceStacksGroups)
{
    CWorldInfoArray worlds;
    worlds.Add(World(1, 3, "a"));
    CSwpIpList swp;
    Swp(swp, {{"s1", 7000}});
    MergeSwpWorlds(worlds, swp, 1);
    Swp(swp, {{"s2", 7001}});
    // The world added by the first merge now counts as a used entry, so group 3 leads to 4 for s1
    // and then to 5 for s2.
    MergeSwpWorlds(worlds, swp, 1);
    EXPECT_EQ(Hosts(worlds), (std::vector<std::string>{"a", "s1", "s2"}));
    EXPECT_EQ(worlds[1].m_dwGroup, 4u);
    EXPECT_EQ(worlds[2].m_dwGroup, 5u);
}

TEST(WorldListMerge, SwpListSerialisesCountAndEntries)
{
    CSwpIpList list;
    Swp(list, {{"h1", 1}, {"h2", 2}});
    list.GetTail().m_dwGroup = 7;
    CMemFile file;
    {
        // The inner scope ends the archive before the file is rewound, because closing it flushes
        // what is still buffered.
        CArchive ar(&file, CArchive::store);
        list.Serialize(ar);
    }
    file.SeekToBegin();
    CSwpIpList back;
    {
        CArchive ar(&file, CArchive::load);
        back.Serialize(ar);
    }
    ASSERT_EQ(back.GetCount(), 2);
    EXPECT_STREQ(back.GetHead().m_strHost.GetString(), "h1");
    EXPECT_EQ(back.GetTail().m_nPort, 2);
    EXPECT_EQ(back.GetTail().m_dwGroup, 7u);
}

}  // namespace
