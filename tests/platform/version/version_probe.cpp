// A program that only carries a version block (or none): what the version
// tests read.
int main() { return 0; }
