<?xml version="1.0" encoding="UTF-8"?>
<InteractiveObject>
  <Shapes>
    <Shape>
      <Point pos="-2 -1"/>
      <Point pos="2 -1"/>
      <Point pos="2 1"/>
      <Point pos="-2 1"/>
    </Shape>
  </Shapes>
  <Sprites>
    <Sprite filename="/Sprites/pobble_shower_head.sprite" pos="0 0" angle="0" gridSize="4 2"/>
  </Sprites>
  <DefaultProperties>
    <Property name="Type" value="spout"/>
    <Property name="FluidsCollide" value="0"/>
    <Property name="OffsetToMouth" value="0 -1.2"/>
    <Property name="ExpulsionAngle" value="-90"/>
    <Property name="ParticleSpeed" value="4"/>
    <Property name="ParticlesPerSecond" value="30"/>
    <Property name="OffsetVariation" value="1.2"/>
  </DefaultProperties>
</InteractiveObject>
