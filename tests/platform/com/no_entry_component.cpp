// A library that loads but serves no class: it has no DllGetClassObject.

extern "C" int KvdNotAComponent() { return 1; }
