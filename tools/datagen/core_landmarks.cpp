#include "core_landmarks.h"

#include "data/datapath.h"

namespace datagen {

Bytes MakeLandmarkContent(const std::vector<Landmark>& points, std::optional<std::uint32_t> countOverride)
{
    Bytes out;
    AppendU32(out, countOverride.value_or(static_cast<std::uint32_t>(points.size())));
    for (const Landmark& p : points)
        for (std::int32_t v : {p.a, p.kind, p.number, p.x, p.z}) AppendU32(out, static_cast<std::uint32_t>(v));
    return out;
}

std::vector<Landmark> SampleLandmarks()
{
    // Two points in cell 0 (one just left of the origin), a discovery marker
    // and a point in the cell above and to the right.
    return {
        {0, 1, 0, 1000, 2000},
        {0, 1, 0, -1, 5},
        {7, 6, 301, 2560000 + 10, 2560000 * 2 + 20},
    };
}

namespace {

bool WriteLandmarks(const std::filesystem::path& folder, std::string& error)
{
    const char* rel = GetDataFileRelativePath(26);
    if (!WriteFileBytes(ClientPath(folder, rel), MakePackedFile(MakeLandmarkContent(SampleLandmarks())))) {
        error = std::string("cannot write ") + rel;
        return false;
    }
    return true;
}

const TreeWriterRegistration kLandmarkWriter("landmark map", WriteLandmarks);

}  // namespace

}  // namespace datagen
