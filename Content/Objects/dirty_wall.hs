<?xml version="1.0" encoding="UTF-8"?>
<InteractiveObject>
  <Shapes>
    <Shape>
      <Point pos="-1 -3"/>
      <Point pos="1 -3"/>
      <Point pos="1 3"/>
      <Point pos="-1 3"/>
    </Shape>
  </Shapes>
  <Sprites>
    <Sprite filename="/Sprites/dirty_wall.sprite" pos="0 0" angle="0" gridSize="2 6"/>
  </Sprites>
  <DefaultProperties>
    <Property name="Type" value="dirtywall"/>
    <Property name="FluidsCollide" value="1"/>
    <Property name="ParticleArea" value="2 6"/>
  </DefaultProperties>
</InteractiveObject>
