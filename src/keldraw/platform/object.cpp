/*
 * Answers type questions by walking class records: IsKindOf starts at the object's own record,
 * found through the virtual GetRuntimeClass, and IsDerivedFrom climbs from base to base until a
 * match or the end at CObject.
 */
#include "keldraw/platform/object.h"

BOOL CRuntimeClass::IsDerivedFrom(const CRuntimeClass* base) const {
  if (base == nullptr) return FALSE;
  for (const CRuntimeClass* cls = this; cls != nullptr;
       cls = cls->m_pfnGetBaseClass ? cls->m_pfnGetBaseClass() : nullptr) {
    // Records are compared by address, not name.
    if (cls == base) return TRUE;
  }
  return FALSE;
}

CRuntimeClass CObject::classCObject = {"CObject", sizeof(CObject), 0xFFFF, nullptr, nullptr};

CRuntimeClass* CObject::_GetBaseClass() { return nullptr; }
CRuntimeClass* CObject::GetRuntimeClass() const { return &CObject::classCObject; }
CObject::~CObject() = default;
void CObject::Serialize(CArchive&) {}
void CObject::AssertValid() const {}
void CObject::Dump(CDumpContext&) const {}

BOOL CObject::IsKindOf(const CRuntimeClass* cls) const {
  return GetRuntimeClass()->IsDerivedFrom(cls);
}
