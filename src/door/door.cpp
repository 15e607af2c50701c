namespace tarnwell {}
