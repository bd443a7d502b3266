#include "hud/hudmanagers.h"

CAccessoryManager& GetAccessoryManager() { return CAccessoryManager::Current(); }

void CAccessoryManager::RecordPass(EPass pass, C3DDevice* device)
{
    if (!device) return;
    if (m_passes.size() == kKeptPasses) m_passes.pop_front();
    const CDXRenderState::SCache& cache = device->GetCache();
    m_passes.push_back(SPass{pass, cache.stateBits, cache.fogColor});
}

int CHudPart::RunOperation(int operation, int argument)
{
    switch (operation) {
    case 0:
    case 1:
    case 2: break;
    case 4:
        if (argument < 0 || argument >= SLOT_COUNT) return 0;
        m_nLastSlot = argument;
        break;
    default: return 0;
    }
    ++m_nRuns[operation];
    return 1;
}

CHudPart* COperationManager::GetPart(int id)
{
    for (auto& part : m_parts)
        if (part->GetId() == id) return part.get();
    return nullptr;
}

CHudPart& COperationManager::AddPart(int id)
{
    if (CHudPart* part = GetPart(id)) return *part;
    m_parts.push_back(std::make_unique<CHudPart>(id));
    return *m_parts.back();
}

void COperationManager::RemoveAll() { m_parts.clear(); }

int COperationManager::RunPartOperation(int id, int operation, int argument)
{
    CHudPart* part = GetPart(id);
    return part ? part->RunOperation(operation, argument) : 0;
}

int COperationManager::SendPartCommand(int part, int command, int value)
{
    m_sentCommands.push_back(SPartCommand{part, command, value});
    return RunPartOperation(part, command, value);
}

COperationManager& GetOperationManager() { return COperationManager::Current(); }
