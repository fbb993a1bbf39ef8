// The unit a precompiled header is built with; the header is all it holds.
