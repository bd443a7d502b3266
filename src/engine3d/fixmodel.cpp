/*
 * Installs the embedded controller for the model's lifetime; its update recomputes the frame
 * matrices only when they are dirty.
 */
#include "engine3d/fixmodel.h"

IMPLEMENT_TYPEID_BASE(CRyFixModel, CModelObject)

void CFixModelController::Update(CModelObject* object, float)
{
    if (object && object->AreFramesDirty()) object->UpdateFrameMatrices(object->GetWorldMatrix());
}

CRyFixModel::CRyFixModel() { SetController(&m_controller); }

CRyFixModel::~CRyFixModel() { SetController(nullptr); }
