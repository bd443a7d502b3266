#include "world/terrain/lodterrain.h"

#include "data/datapath.h"
#include "engine3d/resources/textureset.h"

namespace {

enum : unsigned {
    DATA_FILE_WORLD_INDEX = 57,
    DATA_FILE_TILES = 58,
    DATA_FILE_GRID_TEXTURES = 59,
    DATA_FILE_LANDMARK_MODELS = 60,
    DATA_FILE_LANDMARK_TEXTURES = 61,
};

}  // namespace

bool CRyLODTerrain::LoadWorldIndex()
{
    std::string path;
    CDiskFile file;
    if (!GetDataFilePath(DATA_FILE_WORLD_INDEX, path) || !file.Open(path)) return false;
    if (!ReadWorldIndex(file, m_worldIndex)) return false;
    file.Close();
    m_loader.SetHeader(m_worldIndex.header, &m_landmarkModels);
    return GetDataFilePath(DATA_FILE_TILES, path) && m_tiles.Open(nullptr, path);
}

int CRyLODTerrain::Create(C3DDevice* device)
{
    Release(device);
    IResourceCreator* textures = device ? device->GetTextureCreator() : nullptr;
    if (!LoadWorldIndex()) return 0;
    std::string path;
    if (!GetDataFilePath(DATA_FILE_LANDMARK_MODELS, path) || !m_landmarkModels.Open(device, path)) return 0;
    if (!GetDataFilePath(DATA_FILE_LANDMARK_TEXTURES, path) || !m_landmarkTextures.Open(textures, path)) return 0;
    if (!GetDataFilePath(DATA_FILE_GRID_TEXTURES, path) || !m_gridTextures.Open(textures, path)) return 0;
    return 1;
}

void CRyLODTerrain::Release(C3DDevice*)
{
    m_gridTextures.Close();
    m_tiles.Close();
    m_landmarkTextures.Close();
    m_landmarkModels.Close();
    m_worldIndex = SLODWorldIndex{};
}
